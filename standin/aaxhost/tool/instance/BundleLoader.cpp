/*
 * Loads a bundle's shared library and calls its entry points in the order a host needs. Load maps
 * the library only after NoBundleAt has checked the folder and its library file, then resolves all
 * seven entry points. Startup and Register record the host object and the registration answer, and
 * Unload undoes them in reverse before closing the library. Each wrapper returns an error result,
 * or ACF_OK, when its entry point is not resolved.
 */
#include "standin/aaxhost/tool/instance/BundleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace aaxhost
{
namespace
{
// Why the path holds no bundle to load; "" when it is a folder holding its library.
std::string NoBundleAt(const std::string& path, const std::string& library)
{
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0)
    return path + ": no such bundle (" + std::strerror(errno) + ")";
  if (!S_ISDIR(info.st_mode))
    return path + " is not a bundle: it is a " + (S_ISREG(info.st_mode) ? "file" : "special file") +
           ", and a bundle is a folder (NAME.aaxplugin holding Contents/x86_64-linux/NAME.so)";
  // The missing library is named from "Contents/" on, for example "Contents/x86_64-linux/Foo.so".
  if (stat(library.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return path + " is not a bundle: it holds no " + library.substr(library.rfind("/Contents/") + 1);
  return std::string();
}

template <class Proc>
bool Resolve(void* handle, const char* name, Proc& out, std::string& error)
{
  out = reinterpret_cast<Proc>(dlsym(handle, name));
  if (!out)
  {
    error = std::string("entry point missing: ") + name;
    return false;
  }
  return true;
}
} // namespace

BundleLoader::~BundleLoader() { Unload(true); }

std::string BundleLoader::LibraryPath(const std::string& bundlePath)
{
  std::string path = bundlePath;
  // Trailing slashes are cut so that "/p/Foo.aaxplugin/" names Foo, but a lone "/" is kept. The
  // dot > 0 test keeps a leading dot, as in ".Foo", from being taken as an extension.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0)
    name = name.substr(0, dot);
  return path + "/Contents/x86_64-linux/" + name + ".so";
}

bool BundleLoader::Load(const std::string& bundlePath)
{
  Unload();
  mLibraryPath = LibraryPath(bundlePath);
  mError = NoBundleAt(bundlePath, mLibraryPath);
  if (!mError.empty())
    return false;
  // RTLD_NOW binds every symbol when the library opens, so unresolved ones fail here rather than
  // on a later call. RTLD_LOCAL keeps the library's symbols from resolving references in other
  // libraries.
  mHandle = dlopen(mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle)
  {
    const char* why = dlerror();
    mError = std::string("cannot open ") + mLibraryPath + ": " + (why ? why : "unknown error");
    return false;
  }
  // Clears any pending dlerror text before the lookups.
  dlerror();
  const bool ok = Resolve(mHandle, "ACFRegisterPlugin", mRegisterPlugin, mError) &&
                  Resolve(mHandle, "ACFRegisterComponent", mRegisterComponent, mError) &&
                  Resolve(mHandle, "ACFGetClassFactory", mGetClassFactory, mError) &&
                  Resolve(mHandle, "ACFCanUnloadNow", mCanUnloadNow, mError) &&
                  Resolve(mHandle, "ACFStartup", mStartup, mError) &&
                  Resolve(mHandle, "ACFShutdown", mShutdown, mError) &&
                  Resolve(mHandle, "ACFGetSDKVersion", mGetSDKVersion, mError);
  if (!ok)
  {
    dlclose(mHandle);
    mHandle = nullptr;
  }
  return ok;
}

ACFRESULT BundleLoader::Startup(const Host& host)
{
  if (!mStartup)
    return ACF_E_UNEXPECTED;
  const ACFRESULT result = mStartup(host.Unknown());
  // Recorded whatever the result, so a later Shutdown or Unload still calls ACFShutdown.
  mStartedWith = host.Unknown();
  return result;
}

ACFRESULT BundleLoader::Register(const Host& host)
{
  if (!mRegisterPlugin)
    return ACF_E_UNEXPECTED;
  ReleaseRegistration();
  IACFUnknown* definition = nullptr;
  const ACFRESULT result = mRegisterPlugin(host.Unknown(), &definition);
  // The answer is kept even when the result is a failure; it is released on the next Register or
  // on Unload.
  mDefinition = definition;
  return result;
}

Collection* BundleLoader::Registered() const { return mDefinition ? CollectionOf(mDefinition) : nullptr; }

void BundleLoader::ReleaseRegistration()
{
  if (mDefinition)
  {
    IACFUnknown* definition = mDefinition;
    // Cleared before Release, so a call back into this loader during Release finds no
    // registration.
    mDefinition = nullptr;
    definition->Release();
  }
}

ACFRESULT BundleLoader::Shutdown()
{
  if (!mStartedWith || !mShutdown)
    return ACF_OK;
  IACFUnknown* host = mStartedWith;
  mStartedWith = nullptr;
  return mShutdown(host);
}

void BundleLoader::Unload(bool closeLibrary)
{
  // The registration is released and the plug-in shut down before dlclose, because both call into
  // the library's code.
  ReleaseRegistration();
  Shutdown();
  if (mHandle)
  {
    if (closeLibrary)
      dlclose(mHandle);
    mHandle = nullptr;
  }
  mRegisterPlugin = nullptr;
  mRegisterComponent = nullptr;
  mGetClassFactory = nullptr;
  mCanUnloadNow = nullptr;
  mStartup = nullptr;
  mShutdown = nullptr;
  mGetSDKVersion = nullptr;
}

ACFRESULT BundleLoader::CanUnloadNow() const { return mCanUnloadNow ? mCanUnloadNow() : ACF_OK; }

ACFRESULT BundleLoader::GetSDKVersion(uint64_t* version) const
{
  return mGetSDKVersion ? mGetSDKVersion(version) : ACF_E_UNEXPECTED;
}

ACFRESULT BundleLoader::RegisterComponent(IACFUnknown* host, IACFUnknown** out) const
{
  const acfCLSID none = {};
  return mRegisterComponent ? mRegisterComponent(host, &none, out) : ACF_E_UNEXPECTED;
}

ACFRESULT BundleLoader::GetClassFactory(IACFUnknown* host, void** out) const
{
  const acfCLSID none = {};
  return mGetClassFactory ? mGetClassFactory(host, &none, &none, out) : ACF_E_UNEXPECTED;
}
} // namespace aaxhost
