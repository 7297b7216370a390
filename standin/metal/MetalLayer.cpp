/*
 * Stands in for the platform's Metal layer on the CPU, with PNG output for tests. NextDrawable
 * takes a free slot from a three-slot texture ring, fills it with the loud colour and hands it out
 * as a MetalDrawable. Presenting copies the texture's pixels as RGBA into mPresented; destroying
 * the drawable frees its slot. WaitForPresents polls the same ring until nothing is out or
 * pending. mMutex guards all layer state, and pixel access takes the texture's own storage mutex.
 */
#include "standin/metal/QuartzCore.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <thread>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace standin::ca {

bool EncodePNG(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& png)
{
  png.clear();
  // On every failure path `png` is left empty, as the header promises.
  if (width <= 0 || height <= 0 || !rgba)
    return false;
  // The encoder hands its bytes to a C callback, which nothing may throw out of.
  struct Sink
  {
    std::vector<uint8_t>& bytes;
    // Cleared by the callback when an append runs out of memory; the encoder's own result cannot
    // report that.
    bool ok = true;
  } sink{png};
  const auto append = [](void* context, void* data, int size) {
    Sink& into = *static_cast<Sink*>(context);
    try
    {
      const uint8_t* from = static_cast<const uint8_t*>(data);
      // After a failed append, later chunks may still be appended, but the whole result is
      // discarded at the check below.
      into.bytes.insert(into.bytes.end(), from, from + size);
    }
    catch (const std::bad_alloc&)
    {
      into.ok = false;
    }
  };
  // The stride is width * 4 because the rows are tightly packed RGBA.
  const bool encoded = stbi_write_png_to_func(append, &sink, width, height, 4, rgba, width * 4) != 0 && sink.ok;
  if (!encoded)
    png.clear();
  return encoded;
}

bool WritePNG(const std::string& path, int width, int height, const uint8_t* rgba)
{
  std::vector<uint8_t> png;
  if (!EncodePNG(width, height, rgba, png))
    return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  // A short write is not enough to fail early; the file must still be closed.
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // The close writes what is still buffered, and can fail as well.
  return std::fclose(file) == 0 && written;
}

// ---------------------------------------------------------------------------------------------
// Drawable

MetalDrawable::MetalDrawable(Ref<MetalLayer> layer, Ref<mtl::Texture> texture, size_t slot)
  : mLayer(std::move(layer))
  , mTexture(std::move(texture))
  , mSlot(slot)
{
}

MetalDrawable::~MetalDrawable()
{
  // The drawable holds a Ref to its layer, so the layer and its mutex outlive this destructor.
  std::lock_guard<std::mutex> lock(mLayer->mMutex);
  // The slot is freed only while it still holds this drawable's texture.
  if (mLayer->mRing[mSlot].texture == mTexture)
    mLayer->mRing[mSlot].inUse = false;
}

void MetalDrawable::Present()
{
  // Waiting first means Show reads only finished pixels.
  mTexture->WaitForPendingWrites();
  mLayer->Show(*mTexture);
}

// Reads the pixels at once, with no wait for pending writes.
void MetalDrawable::PresentAfterCompletion() { mLayer->Show(*mTexture); }

// ---------------------------------------------------------------------------------------------
// Layer

Ref<mtl::Device> MetalLayer::Device() const { return Get(mDevice); }
void MetalLayer::SetDevice(const Ref<mtl::Device>& device) { Set(mDevice, device); }
mtl::PixelFormat MetalLayer::PixelFormat() const { return Get(mPixelFormat); }
CGSize MetalLayer::DrawableSize() const { return Get(mDrawableSize); }
void MetalLayer::SetDrawableSize(CGSize size) { Set(mDrawableSize, size); }
bool MetalLayer::IsOpaque() const { return Get(mOpaque); }
void MetalLayer::SetOpaque(bool opaque) { Set(mOpaque, opaque); }
bool MetalLayer::PresentsWithTransaction() const { return Get(mPresentsWithTransaction); }
void MetalLayer::SetPresentsWithTransaction(bool presents) { Set(mPresentsWithTransaction, presents); }

void MetalLayer::SetPixelFormat(mtl::PixelFormat format)
{
  // Any other format is ignored, and the previous format stays.
  if (format == mtl::PixelFormat::BGRA8Unorm || format == mtl::PixelFormat::RGBA8Unorm)
    Set(mPixelFormat, format);
}

Ref<MetalDrawable> MetalLayer::NextDrawable()
{
  // The one-second limit counts only idle time: it is pushed back whenever command buffers were
  // running.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;)
  {
    // Asked before the drawables are looked at: a buffer that completes in between frees its
    // drawable before the look, so a wait that ends here never misses one.
    const bool running = mtl::CommandBuffersRunning();
    std::unique_lock<std::mutex> lock(mMutex);
    const double w = std::floor(mDrawableSize.width), h = std::floor(mDrawableSize.height);
    // The negated comparisons also reject NaN sizes. For example, 299.7 by 0.5 floors to 299 by 0,
    // which returns null.
    if (!mDevice || !(w >= 1) || !(h >= 1) || w > double(mtl::kMaxTextureSize) || h > double(mtl::kMaxTextureSize))
      return nullptr;
    for (size_t i = 0; i < kDrawableCount; i++)
    {
      // The scan starts at mNext, giving round-robin order. With mNext = 2 it visits slots 2, 0
      // and 1.
      Slot& slot = mRing[(mNext + i) % kDrawableCount];
      if (slot.inUse || (slot.texture && slot.texture->HasPendingWrites()))
        continue;
      // A texture is kept when its size and format still match; otherwise a new render target
      // replaces it.
      if (!slot.texture || slot.texture->Width() != uint64_t(w) || slot.texture->Height() != uint64_t(h) ||
          slot.texture->GetPixelFormat() != mPixelFormat)
      {
        mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(mPixelFormat, uint64_t(w), uint64_t(h), false);
        d.usage = mtl::TextureUsageRenderTarget;
        d.framebufferOnly = true;
        slot.texture = mDevice->NewTexture(d);
        // A failed allocation leaves this slot with no texture, so the next call tries to create
        // one again.
        if (!slot.texture)
          return nullptr;
      }
      // Fill with the loud colour, in the texture's channel order (unless nothing is drawn).
      const bool bgra = mPixelFormat == mtl::PixelFormat::BGRA8Unorm;
      // The bytes are ordered for the texture: BGRA stores kLoudColor's blue byte first and its
      // red byte third.
      const uint8_t pixel[4] = {kLoudColor[bgra ? 2 : 0], kLoudColor[1], kLoudColor[bgra ? 0 : 2], kLoudColor[3]};
      // The fill only happens when the device executes passes.
      if (mDevice->ExecutesPasses())
      {
        std::lock_guard<std::mutex> storage(slot.texture->StorageMutex());
        uint8_t* p = slot.texture->LevelData(0);
        const size_t count = size_t(w) * size_t(h);
        for (size_t k = 0; k < count; k++)
          std::copy_n(pixel, 4, p + k * 4);
      }
      slot.inUse = true;
      const size_t index = (mNext + i) % kDrawableCount;
      // The next call starts after the slot just handed out. Handing out slot 2 sets mNext to 0.
      mNext = (index + 1) % kDrawableCount;
      Ref<mtl::Texture> texture = slot.texture;
      // The lock is released before the drawable is built.
      lock.unlock();
      return Ref<MetalDrawable>::Adopt(new MetalDrawable(Ref<MetalLayer>(this), std::move(texture), index));
    }
    // The lock is released so that drawables can be destroyed and free their slots during the 1 ms
    // sleep.
    lock.unlock();
    const auto now = std::chrono::steady_clock::now();
    if (running)
      deadline = now + std::chrono::seconds(1);
    else if (now >= deadline)
      return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void MetalLayer::Show(const mtl::Texture& texture)
{
  Image image;
  image.width = int(texture.Width());
  image.height = int(texture.Height());
  // The image is sized from the texture as 4 bytes per pixel, so the loop below covers every
  // pixel.
  image.rgba.resize(size_t(image.width) * image.height * 4);
  {
    // The pixels are copied under the storage lock only. mMutex is taken afterwards, so the two
    // locks are never held together here.
    std::lock_guard<std::mutex> storage(texture.StorageMutex());
    const uint8_t* p = texture.LevelData(0);
    const bool bgra = texture.GetPixelFormat() == mtl::PixelFormat::BGRA8Unorm;
    for (size_t k = 0; k < image.rgba.size(); k += 4)
    {
      // BGRA sources swap bytes 0 and 2 to produce RGBA; RGBA sources copy straight through.
      image.rgba[k + 0] = p[k + (bgra ? 2 : 0)];
      image.rgba[k + 1] = p[k + 1];
      image.rgba[k + 2] = p[k + (bgra ? 0 : 2)];
      image.rgba[k + 3] = p[k + 3];
    }
  }
  std::lock_guard<std::mutex> lock(mMutex);
  mPresented = std::move(image);
  // Counts every present, even when the image is unchanged.
  mPresentedCount++;
}

MetalLayer::Image MetalLayer::PresentedImage() const { return Get(mPresented); }

bool MetalLayer::WaitForPresents(double timeoutSeconds) const
{
  // Converts fractional seconds to the clock's duration, so 0.5 becomes half a second.
  const auto timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
    std::chrono::duration<double>(timeoutSeconds));
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;)
  {
    // Asked before the drawables are looked at, as in NextDrawable.
    const bool running = mtl::CommandBuffersRunning();
    bool busy = false;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      for (const Slot& slot : mRing)
        busy = busy || slot.inUse || (slot.texture && slot.texture->HasPendingWrites());
    }
    if (!busy)
      return true;
    const auto now = std::chrono::steady_clock::now();
    // While buffers run, the timeout restarts, so only idle time counts toward it.
    if (running)
      deadline = now + timeout;
    else if (now >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
uint64_t MetalLayer::PresentedCount() const { return Get(mPresentedCount); }

bool MetalLayer::WritePresentedPNG(const std::string& path) const
{
  // A copy is taken under the lock and encoded outside it. Before the first present the image is 0
  // by 0, and encoding returns false.
  Image image = PresentedImage();
  return WritePNG(path, image.width, image.height, image.rgba.data());
}

} // namespace standin::ca
