// aaxhost state: state chunks saved, loaded and compared.

#include "standin/aaxhost/tool/commands/Commands.h"

#include "standin/aaxhost/tool/commands/Errors.h"
#include "standin/aaxhost/tool/commands/InstanceSetup.h"
#include "standin/aaxhost/tool/commands/ParameterText.h"
#include "standin/aaxhost/tool/input/InputFile.h"
#include "standin/aaxhost/tool/instance/DescriptionText.h"
#include "standin/aaxhost/tool/output/OutputFile.h"

#include <algorithm>
#include <cstdio>

namespace aaxhost
{
int CommandState(const Collection& collection, Host& host, const Options& options)
{
  PluginInstance instance(host, *collection.Effects().front().second);
  // The instance is only created here; no state file or settings are applied before the chunk
  // operations.
  if (const int failure =
        CreateInstance(instance, options, std::max(options.config, 0), options.rate > 0 ? options.rate : 48000.0))
    return failure;
  AAX_CTypeID ownID = 0;
  // The plug-in's own chunk id is required, and saving always uses it.
  const AAX_Result idResult = instance.ChunkID(&ownID);
  if (idResult != AAX_SUCCESS)
    return Fail(kExitFailed, "no chunk: result %s", ResultText(idResult).c_str());
  std::printf("chunk id: %s\n", FourCCText(ownID).c_str());
  AAX_CTypeID id = ownID;
  // A --chunk-id replaces the id used for loading and comparing; its first four characters form
  // the four-character code.
  if (!options.chunkID.empty())
    id = AAX_MakeFourCC(options.chunkID[0], options.chunkID[1], options.chunkID[2], options.chunkID[3]);

  int exitCode = kExitOK;
  if (!options.loadFile.empty())
  {
    std::vector<uint8_t> data;
    std::string readError;
    if (!ReadInputFile(options.loadFile, data, readError))
      return Fail(kExitFailed, "%s", readError.c_str());
    const AAX_Result result = instance.SetChunk(id, data);
    std::printf("load: %zu bytes as %s, result %s\n", data.size(), FourCCText(id).c_str(), ResultText(result).c_str());
    // A refused chunk is recorded but does not stop the command: the settings, save and compare
    // still run.
    if (result != AAX_SUCCESS)
      exitCode = Fail(kExitFailed, "the plug-in refuses the chunk in %s", options.loadFile.c_str());
  }
  // Settings apply after loading, so a saved chunk reflects both the loaded chunk and any --set
  // values.
  if (const int failure = ApplySettings(instance, options.settings))
    return failure;
  if (!options.saveFile.empty())
  {
    std::vector<uint8_t> data;
    const AAX_Result result = instance.GetChunk(ownID, data);
    std::string writeError;
    // The file is written only when the plug-in gave a chunk; a failed write returns at once.
    if (result == AAX_SUCCESS && !WriteOutputFile(options.saveFile, data, writeError))
      return Fail(kExitFailed, "%s", writeError.c_str());
    std::printf("save: result %s, %zu bytes\n", ResultText(result).c_str(), data.size());
    if (result != AAX_SUCCESS)
      exitCode = Fail(kExitFailed, "the plug-in gives no chunk to save");
  }
  if (!options.compareFile.empty())
  {
    std::vector<uint8_t> data;
    std::string readError;
    if (!ReadInputFile(options.compareFile, data, readError))
      return Fail(kExitFailed, "%s", readError.c_str());
    bool equal = false;
    const AAX_Result result = instance.CompareChunk(id, data, &equal);
    std::printf("compare: %s, result %s\n", equal ? "equal" : "different", ResultText(result).c_str());
    // A failed compare overrides the exit code; a difference yields kExitDiffer only when nothing
    // failed before it.
    if (result != AAX_SUCCESS)
      exitCode = Fail(kExitFailed, "the plug-in cannot compare the chunk in %s", options.compareFile.c_str());
    else if (!equal && exitCode == kExitOK)
      exitCode = kExitDiffer;
  }
  // A later failure's code replaces an earlier one's.
  return exitCode;
}
} // namespace aaxhost
