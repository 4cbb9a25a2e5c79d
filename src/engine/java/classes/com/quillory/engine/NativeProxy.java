package com.quillory.engine;

import java.lang.ref.Cleaner;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;

/**
 * The invocation handler behind a native object that implements a Java interface. Calls go to the
 * native handler with the given id, on the calling thread; once Java has collected the proxy, the
 * native handler is released.
 */
public final class NativeProxy implements InvocationHandler {
    private static final Cleaner CLEANER = Cleaner.create();

    private final long id;
    private final Class<?> iface;

    private NativeProxy(long id, Class<?> iface) {
        this.id = id;
        this.iface = iface;
    }

    public static Object create(long id, Class<?> iface) {
        Object proxy = Proxy.newProxyInstance(iface.getClassLoader(), new Class<?>[] {iface},
                                              new NativeProxy(id, iface));
        CLEANER.register(proxy, new Release(id));
        return proxy;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals": return proxy == args[0];
                case "hashCode": return System.identityHashCode(proxy);
                default: return "NativeProxy[" + iface.getName() + "#" + id + "]";
            }
        }
        Object result = invokeNative(id, method.getName(), args == null ? new Object[0] : args);
        Class<?> type = method.getReturnType();
        if (result == null && type.isPrimitive() && type != void.class)
            return defaultOf(type);
        return result;
    }

    private static Object defaultOf(Class<?> type) {
        if (type == boolean.class) return false;
        if (type == char.class) return '\0';
        if (type == byte.class) return (byte) 0;
        if (type == short.class) return (short) 0;
        if (type == int.class) return 0;
        if (type == long.class) return 0L;
        if (type == float.class) return 0f;
        return 0d;
    }

    private static native Object invokeNative(long id, String method, Object[] args);

    private static native void release(long id);

    // Holds only the id, so that it does not keep the proxy reachable.
    private static final class Release implements Runnable {
        private final long id;

        Release(long id) {
            this.id = id;
        }

        @Override
        public void run() {
            release(id);
        }
    }
}
