package android.content;

/** Desktop stand-in of the platform's application context: only what the game asks of it. */
public abstract class Context {
    /** The installed application's identifier. */
    public abstract String getPackageName();
}
