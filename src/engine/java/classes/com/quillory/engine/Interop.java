package com.quillory.engine;

import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.Member;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/**
 * Lookups for the engine's native interop: which method or field a call by name and arguments
 * means. The native side caches the answers, so these run once per call shape.
 */
public final class Interop {
    private Interop() {}

    /**
     * The method (or, for the name "<init>", the constructor) that Java would pick for arguments of
     * these kinds: 'Z', 'B', 'C', 'S', 'I', 'J', 'F', 'D' primitives, 'T' a string, 'N' null, 'L' an
     * object whose class is the next entry of objectTypes. Null when none fits.
     */
    public static Executable findMethod(Class<?> cls, String name, String kinds, Class<?>[] objectTypes,
                                        boolean isStatic) {
        List<Executable> candidates = new ArrayList<>();
        if ("<init>".equals(name)) {
            for (Constructor<?> c : cls.getDeclaredConstructors())
                candidates.add(c);
        } else {
            for (Method m : cls.getMethods())
                if (m.getName().equals(name))
                    candidates.add(m);
            for (Class<?> c = cls; c != null; c = c.getSuperclass())
                for (Method m : c.getDeclaredMethods())
                    if (m.getName().equals(name) && !candidates.contains(m))
                        candidates.add(m);
        }
        Executable best = null;
        int bestScore = -1;
        for (Executable e : candidates) {
            if (!(e instanceof Constructor) && Modifier.isStatic(e.getModifiers()) != isStatic)
                continue;
            if (e.isSynthetic() || (e instanceof Method && ((Method) e).isBridge()))
                continue;
            int score = score(e.getParameterTypes(), kinds, objectTypes);
            if (score > bestScore || (score == bestScore && best != null && moreSpecific(e, best))) {
                best = e;
                bestScore = score;
            }
        }
        return best;
    }

    /** The field of that name, public or declared on the class or its parents; null when none. */
    public static Field findField(Class<?> cls, String name, boolean isStatic) {
        for (Class<?> c = cls; c != null; c = c.getSuperclass()) {
            for (Field f : c.getDeclaredFields())
                if (f.getName().equals(name) && Modifier.isStatic(f.getModifiers()) == isStatic)
                    return f;
        }
        try {
            Field f = cls.getField(name);
            return Modifier.isStatic(f.getModifiers()) == isStatic ? f : null;
        } catch (NoSuchFieldException e) {
            return null;
        }
    }

    /** What a method returns or a field holds: a primitive's descriptor letter, 'V' or 'L'. */
    public static char memberKind(Member member) {
        Class<?> type;
        if (member instanceof Method)
            type = ((Method) member).getReturnType();
        else if (member instanceof Field)
            type = ((Field) member).getType();
        else
            return 'L';
        return kindOf(type);
    }

    /** '0' for a non-array, else the element kind as in memberKind. */
    public static char arrayKind(Object value) {
        if (value == null || !value.getClass().isArray())
            return '0';
        return kindOf(value.getClass().getComponentType());
    }

    private static char kindOf(Class<?> type) {
        if (type == void.class) return 'V';
        if (type == boolean.class) return 'Z';
        if (type == byte.class) return 'B';
        if (type == char.class) return 'C';
        if (type == short.class) return 'S';
        if (type == int.class) return 'I';
        if (type == long.class) return 'J';
        if (type == float.class) return 'F';
        if (type == double.class) return 'D';
        return 'L';
    }

    private static Class<?> primitive(char kind) {
        switch (kind) {
            case 'Z': return boolean.class;
            case 'B': return byte.class;
            case 'C': return char.class;
            case 'S': return short.class;
            case 'I': return int.class;
            case 'J': return long.class;
            case 'F': return float.class;
            case 'D': return double.class;
            default: return null;
        }
    }

    // -1 when the parameters do not take these arguments; otherwise higher for closer matches.
    private static int score(Class<?>[] params, String kinds, Class<?>[] objectTypes) {
        if (params.length != kinds.length())
            return -1;
        int score = 0;
        int object = 0;
        for (int i = 0; i < params.length; ++i) {
            char k = kinds.charAt(i);
            Class<?> p = params[i];
            if (k == 'N') {
                if (p.isPrimitive())
                    return -1;
                score += 1;
            } else if (k == 'T') {
                if (p == String.class)
                    score += 3;
                else if (p.isAssignableFrom(String.class))
                    score += 1;
                else
                    return -1;
            } else if (k == 'L') {
                Class<?> t = objectTypes[object++];
                if (p == t)
                    score += 3;
                else if (!p.isPrimitive() && p.isAssignableFrom(t))
                    score += 2;
                else
                    return -1;
            } else {
                Class<?> t = primitive(k);
                if (p == t)
                    score += 3;
                else if (widens(t, p))
                    score += 1;
                else
                    return -1;
            }
        }
        return score;
    }

    private static boolean widens(Class<?> from, Class<?> to) {
        if (from == int.class || from == short.class || from == byte.class || from == char.class)
            return to == long.class || to == float.class || to == double.class
                || (to == int.class && from != char.class);
        if (from == long.class)
            return to == float.class || to == double.class;
        return from == float.class && to == double.class;
    }

    private static boolean moreSpecific(Executable a, Executable b) {
        Class<?>[] pa = a.getParameterTypes();
        Class<?>[] pb = b.getParameterTypes();
        for (int i = 0; i < pa.length; ++i)
            if (!pb[i].isAssignableFrom(pa[i]))
                return false;
        return true;
    }
}
