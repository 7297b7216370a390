#pragma once
// What the tests of the host's answers share: the bundle's instance with its parameters read
// as the instance and the host hold them, its state saved and restored, and a fixture with
// an instance whose main-thread work runs only where the test runs it, and its editor.

#include "standin/aaxhost/tool/editor/EditorSession.h"
#include "standin/appkit/UserInput.h"
#include "standin/appkit/View.h"
#include "tests/bundle/BundleSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bundletest {

namespace input = standin::appkit;

inline std::string Id(int paramIdx) { return std::to_string(paramIdx + 1); }

// The instance's own value of each parameter, from its saved state.
inline std::vector<double> InstanceValues(aaxhost::PluginInstance& instance)
{
  AAX_CTypeID chunkID = 0;
  std::vector<uint8_t> chunk;
  EXPECT_EQ(instance.ChunkID(&chunkID), AAX_SUCCESS);
  EXPECT_EQ(instance.GetChunk(chunkID, chunk), AAX_SUCCESS);
  std::vector<double> values(chunk.size() / sizeof(double));
  std::memcpy(values.data(), chunk.data(), values.size() * sizeof(double));
  return values;
}

inline double InstanceValue(aaxhost::PluginInstance& instance, int paramIdx)
{
  const std::vector<double> values = InstanceValues(instance);
  return paramIdx < static_cast<int>(values.size()) ? values[static_cast<size_t>(paramIdx)] : -1e9;
}

// The instance's own value of each parameter, normalised by the parameter's taper as the host
// sees it.
inline std::vector<double> InstanceNormalized(aaxhost::PluginInstance& instance)
{
  const std::vector<double> values = InstanceValues(instance);
  std::vector<double> normalized(values.size(), -1.0);
  for (size_t i = 0; i < values.size(); ++i)
  {
    AAX_IParameter* parameter = nullptr;
    if (instance.Effect()->FindParameterByID(std::to_string(i + 1).c_str(), &parameter) != AAX_SUCCESS || !parameter)
    {
      ADD_FAILURE() << "no parameter " << i + 1;
      continue;
    }
    if (!parameter->GetNormalizedValueFromDouble(values[i], &normalized[i]))
    {
      EXPECT_TRUE(parameter->GetNormalizedValueFromInt32(static_cast<int32_t>(values[i]), &normalized[i])) << i + 1;
    }
  }
  return normalized;
}

inline double HostNormalized(aaxhost::PluginInstance& instance, int paramIdx)
{
  double value = -1.0;
  EXPECT_EQ(instance.Effect()->GetParameterNormalized(Id(paramIdx).c_str(), &value), AAX_SUCCESS);
  return value;
}

inline double Normalize(aaxhost::PluginInstance& instance, int paramIdx, const std::string& text)
{
  double normalized = -1.0;
  EXPECT_EQ(instance.ParseText(Id(paramIdx), text, &normalized), AAX_SUCCESS) << text;
  return normalized;
}

inline AAX_Result Restore(aaxhost::PluginInstance& instance, const std::vector<uint8_t>& data)
{
  AAX_CTypeID id = 0;
  EXPECT_EQ(instance.ChunkID(&id), AAX_SUCCESS);
  return RestoreOnThisThread(instance, id, data);
}

inline std::vector<uint8_t> Saved(aaxhost::PluginInstance& instance)
{
  AAX_CTypeID id = 0;
  std::vector<uint8_t> chunk;
  EXPECT_EQ(instance.ChunkID(&id), AAX_SUCCESS);
  EXPECT_EQ(instance.GetChunk(id, chunk), AAX_SUCCESS);
  return chunk;
}

class HostExchangeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mSession.Ready()) << mSession.Error();
    mInstance = mSession.NewInstance(1);
    ASSERT_TRUE(mInstance);
    // Idle rounds come where the test runs them, never while it waits for the other threads.
    mInstance->SetServesMainThreadWhileWaiting(false);
  }
  void TearDown() override
  {
    if (mInstance)
      mInstance->GetInstanceHost()->Automation().SetUpdateSink(nullptr);
    EXPECT_EQ(mSession.GetHost().Services().AssertionCount(), 0u);
  }
  // The instance's editor, made and opened in a host window; its view, null on failure.
  NSView* OpenEditor()
  {
    mEditor = std::make_unique<aaxhost::EditorSession>(mSession.GetHost(), *mInstance);
    if (!mEditor->Create() || mEditor->Open() != AAX_SUCCESS)
    {
      ADD_FAILURE() << "editor: " << mEditor->Error();
      return nullptr;
    }
    return mEditor->EditorView();
  }
  void CloseEditor()
  {
    bool balanced = true;
    EXPECT_EQ(mEditor->Close(balanced), AAX_SUCCESS);
    EXPECT_TRUE(balanced);
  }
  // Stops answering: the host ignores every request from now on.
  void IgnoreRequests() { mInstance->GetInstanceHost()->Automation().SetUpdateSink(nullptr); }

  BundleSession mSession;
  std::unique_ptr<aaxhost::PluginInstance> mInstance;
  std::unique_ptr<aaxhost::EditorSession> mEditor;
};

} // namespace bundletest
