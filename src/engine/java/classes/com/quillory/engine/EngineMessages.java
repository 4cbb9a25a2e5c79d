package com.quillory.engine;

/**
 * Text messages from Java to a named engine object. The engine queues them and runs the named
 * object's handler on its main thread, in the order they were sent. Safe on any thread.
 */
public final class EngineMessages {
    private EngineMessages() {}

    public static native void send(String objectName, String methodName, String message);
}
