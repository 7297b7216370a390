// aaxhost cycles: the bundle loaded, registered, instantiated, released and unloaded, again
// and again.

#include "standin/aaxhost/tool/commands/Commands.h"

#include "standin/aaxhost/HostContext.h"
#include "standin/aaxhost/tool/commands/Errors.h"
#include "standin/aaxhost/tool/instance/BundleLoader.h"
#include "standin/aaxhost/tool/instance/DescriptionText.h"
#include "standin/aaxhost/tool/instance/HostLog.h"
#include "standin/aaxhost/tool/instance/PluginInstance.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace aaxhost
{
// Each cycle runs on its own Host and BundleLoader, so one cycle's leftovers show up in that
// cycle's counts and not the next one's.
int CommandCycles(const Options& options)
{
  // Three cycles unless the first argument after the bundle gives a count; a count of zero or less
  // runs no cycle and returns kExitOK.
  int count = 3;
  if (!options.arguments.empty())
    ParseInt(options.arguments[0], count);
  // A failing cycle does not stop the loop, and only a bundle that cannot be loaded ends the run
  // early.
  int failure = kExitOK;
  for (int i = 0; i < count; ++i)
  {
    Host host;
    BundleLoader bundle;
    if (!bundle.Load(options.bundle))
      return Fail(kExitLoad, "%s", bundle.Error().c_str());
    bundle.Startup(host);
    const ACFRESULT registered = bundle.Register(host);
    const Collection* collection = bundle.Registered();
    bool instanced = false;
    // Stays -1 in the printed line when registration yields no effect and no instance is tried.
    ACFRESULT liveWithInstance = -1;
    if (registered == ACF_OK && collection && !collection->Effects().empty())
    {
      // The instance lives only in this block, so the check below it runs while the instance
      // exists, and the later check runs after its release.
      PluginInstance instance(host, *collection->Effects().front().second);
      instanced = instance.Create(options.config >= 0 ? options.config : 0, 48000.0f);
      liveWithInstance = bundle.CanUnloadNow();
    }
    const ACFRESULT live = bundle.CanUnloadNow();
    const std::string path = bundle.Path();
    bundle.Unload();
    // A library that is really gone can no longer be found without loading it.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    const bool unloaded = still == nullptr;
    if (still)
      dlclose(still);
    const bool balanced = host.AllAtStartingCounts();
    // Whether the library actually unloaded is printed but does not decide whether a cycle is
    // clean.
    const bool clean = registered == ACF_OK && instanced && live == 0 && balanced;
    std::printf("cycle %d: register %s, instance %s, live objects %d with instance, %d after release, "
                "host references %s, library %s\n",
                i + 1, ResultText(registered).c_str(), instanced ? "made" : "FAILED", liveWithInstance, live,
                balanced ? "balanced" : "UNBALANCED", unloaded ? "unloaded" : "still loaded");
    if (host.Services().TraceCount() > 0 || host.Services().AssertionCount() > 0)
      PrintHostLog(host);
    // The reason names the first failing check, in the same order that clean tests them.
    if (!clean)
      failure = Fail(kExitFailed, "cycle %d: %s", i + 1,
                     registered != ACF_OK ? "registration failed"
                     : !instanced         ? "no instance could be made"
                     : live != 0          ? "plug-in objects still alive after the release"
                                          : "host references left unbalanced");
  }
  std::printf("live host objects: %d\n", LiveHostObjects());
  return failure;
}
} // namespace aaxhost
