// The test JVM with one import of a library beside it in the runtime's bin:
// it loads only when the loader finds that library there first.
extern "C" __declspec(dllimport) int testjvmDependency();

namespace {
// Called while the library loads, so the import cannot be dropped.
const int dependencyMark = testjvmDependency();
}  // namespace

extern "C" __declspec(dllexport) int testjvmDependencyMark() { return dependencyMark; }
