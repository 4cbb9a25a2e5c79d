package com.quillory.probe;

import com.quillory.engine.EngineMessages;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.function.Function;

/** Java side of the interop tests: values of every type, failures, proxies called from threads. */
public class InteropProbe {
    public static boolean flag = true;
    public static int number = 42;
    public static long big = 1L << 40;
    public static float ratio = 0.5f;
    public static double precise = 0.125;
    public static String text = "grüße 🧩";
    public static String nothing = null;
    public static Object marker = new ArrayList<String>();
    private static final List<WeakReference<Object>> tracked = new ArrayList<>();

    private final String name;
    private int counter;

    public InteropProbe(String name) {
        this.name = name;
    }

    public InteropProbe(int counter) {
        this.name = "counter";
        this.counter = counter;
    }

    public String getName() { return name; }
    public int next() { return ++counter; }
    public void reset() { counter = 0; }
    public boolean isEven(int v) { return v % 2 == 0; }
    public long twice(long v) { return v * 2; }
    public float half(float v) { return v / 2; }
    public double square(double v) { return v * v; }
    public String greet(String who) { return "hello " + who; }
    public String describe(Object o) { return o == null ? "null" : "object " + o.getClass().getSimpleName(); }
    public String describe(String s) { return "string " + s; }
    public String describe(int i) { return "int " + i; }
    public String describe(long i) { return "long " + i; }
    public InteropProbe self() { return this; }
    public List<String> names() { return List.of("a", "b", "c"); }
    public String[] words() { return new String[] {"one", "two"}; }
    public int[] numbers() { return new int[] {1, 2, 3}; }
    public String nullText() { return null; }

    public static int add(int a, int b) { return a + b; }
    public static long addLong(long a, long b) { return a + b; }
    public static int noop() { return 0; }
    public static String echo(String s) { return s; }
    public static int length(String[] items) { return items.length; }
    public static String joined(List<?> items) { return String.valueOf(items); }
    public static void fail(String message) { throw new IllegalStateException(message); }
    public static int failInt() { throw new UnsupportedOperationException("no number"); }

    /** Calls the function on this thread and returns its answer. */
    public static Object applyHere(Function<Object, Object> f, Object value) {
        return f.apply(value);
    }

    /** Calls the runnable from a new thread and waits for it. */
    public static String runOnThread(Runnable r) throws InterruptedException {
        String[] name = new String[1];
        Thread t = new Thread(() -> { name[0] = Thread.currentThread().getName(); r.run(); }, "probe-worker");
        t.start();
        t.join(5000);
        return name[0];
    }

    public static int callCallable(Callable<Integer> c) throws Exception {
        return c.call();
    }

    /** Sends count messages from a new thread, numbered in order. */
    public static void sendFromThread(String object, String method, int count) throws InterruptedException {
        Thread t = new Thread(() -> {
            for (int i = 0; i < count; ++i)
                EngineMessages.send(object, method, Integer.toString(i));
        });
        t.start();
        t.join(5000);
    }

    /** Remembers an object weakly; aliveTracked counts those Java has not collected. */
    public static void track(Object o) { tracked.add(new WeakReference<>(o)); }

    public static int aliveTracked() {
        // A full collection of the serial collector clears weak references before it returns.
        System.gc();
        int n = 0;
        for (WeakReference<Object> w : tracked)
            n += w.get() != null ? 1 : 0;
        return n;
    }

    public static void clearTracked() { tracked.clear(); }
}
