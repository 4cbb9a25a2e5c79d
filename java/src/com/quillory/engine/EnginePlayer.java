package com.quillory.engine;

import android.app.Activity;

/**
 * The engine's player class: the activity the game runs in. On the desktop the activity is a
 * stand-in that reports this build's application id as its package name.
 */
public final class EnginePlayer {
    public static Activity currentActivity =
        new Activity(System.getProperty("quillory.applicationId", "com.tessivane.gp"));

    private EnginePlayer() {}
}
