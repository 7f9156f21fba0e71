# Sourced by the sanitizer and fuzz scripts: the run-time settings of AddressSanitizer, LeakSanitizer
# and UndefinedBehaviorSanitizer, for the programs they build and run and every program those start.
# Expects `root` to be the repository's top folder.
# Full stacks for every allocation (fast_unwind_on_malloc=0): the fast unwinder stops in the first
# library built without frame pointers, and a leak of GTK's seen only as far as g_malloc could be
# neither told apart from one of ours nor matched to the library that made it.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/ubsan.supp"
# Third-party GUI libraries keep caches until exit; see the file for what is left out.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
if [ -n "$symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH="$symbolizer"
fi
