package android.app;

import android.content.Context;

/** Desktop stand-in of the platform's activity: the window the game runs in. */
public class Activity extends Context {
    private final String packageName;

    public Activity(String packageName) {
        this.packageName = packageName;
    }

    @Override
    public String getPackageName() {
        return packageName;
    }
}
