// The browser has no Java VM: none is running, and starting one fails as on a device without Java;
// the interop reports that to whoever asked (the browser build never does: it plays offline).
#include <jni.h>

extern "C" jint JNI_CreateJavaVM(JavaVM** vm, void** env, void*) {
    if (vm)
        *vm = nullptr;
    if (env)
        *env = nullptr;
    return JNI_ERR;
}

extern "C" jint JNI_GetCreatedJavaVMs(JavaVM** vms, jsize, jsize* count) {
    if (vms)
        *vms = nullptr;
    if (count)
        *count = 0;
    return JNI_OK;
}
