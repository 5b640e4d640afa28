// Read by LeakSanitizer in the sanitizer builds only; a plain build never
// calls it. Drawing a page with text loads fontconfig through poppler, and
// fontconfig keeps its configuration until the process ends by design: the
// report would turn every drawn page into a failed run.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
