package com.quillory.probe;

import com.quillory.desktop.DevServices;
import java.io.IOException;

/** One call through the stand-ins' own client of the development services, for tests. */
public final class DevServicesProbe {
    private DevServicesProbe() {}

    /** GETs the path from wherever the stand-ins call; the HTTP status as text, "0" when unreachable. */
    public static String status(String path) {
        try {
            return Integer.toString(DevServices.get(path).status);
        } catch (IOException e) {
            return "0";
        }
    }
}
