// Runtime options of the sanitizer builds for a test program started
// outside CTest: test discovery at build time and runs by hand. The
// sanitizer runtimes ask for them before main; options in the environment
// (as CTest sets them) take precedence.
extern "C" {

#if defined(MOULD_ASAN_OPTIONS)

__attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return MOULD_ASAN_OPTIONS;
}

__attribute__((visibility("default"), used)) const char *__ubsan_default_options()
{
    return MOULD_UBSAN_OPTIONS;
}

__attribute__((visibility("default"), used)) const char *__lsan_default_options()
{
    return MOULD_LSAN_OPTIONS;
}

#endif

#if defined(MOULD_TSAN_OPTIONS)

__attribute__((visibility("default"), used)) const char *__tsan_default_options()
{
    return MOULD_TSAN_OPTIONS;
}

#endif

}  // extern "C"
