/*
 * Runs committed command buffers in enqueue order per queue: inline on the committing thread for a
 * synchronous device, otherwise on one worker thread per queue. Commit counts each pass's texture
 * uses, takes a process-wide commit serial and hands the buffer to its QueueCore. Execute marks
 * the buffer scheduled, runs or skips its passes, undoes the texture counts and calls the
 * completed handlers. A process-wide Flight, under one mutex, holds weak references to the cores,
 * the in-flight and running counts, and the worker threads that
 * WaitUntilAllCommandBuffersCompleted joins. An optional hold keeps the most recently committed
 * buffers waiting until later commits, a wait or a release lets them go.
 */
#include "standin/metal/Commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace standin::mtl {

namespace detail {

// Commit adds one pending use per texture returned here, and Execute removes one. The two lists
// must therefore match at both times, which holds because Open refuses new commands once the
// buffer is committed. A blit pass may list the same texture more than once.
std::vector<Texture*> RecordedPass::WrittenTextures() const
{
  std::vector<Texture*> written;
  if (kind == Kind::Render)
  {
    if (descriptor.colorAttachments[0].texture)
      written.push_back(descriptor.colorAttachments[0].texture.Get());
    if (descriptor.stencilAttachment.texture)
      written.push_back(descriptor.stencilAttachment.texture.Get());
  }
  else
  {
    for (const BlitCommand& c : blitCommands)
      if (c.op != BlitOp::Synchronize && c.texture)
        written.push_back(c.texture.Get());
  }
  return written;
}

std::vector<Texture*> RecordedPass::ReadTextures() const
{
  std::vector<Texture*> read;
  for (const RenderCommand& c : renderCommands)
    if (c.op == RenderOp::SetFragmentTexture && c.object)
      read.push_back(static_cast<Texture*>(c.object.Get()));
  for (const BlitCommand& c : blitCommands)
    if (c.op == BlitOp::Synchronize && c.texture)
      read.push_back(c.texture.Get());
  return read;
}

// ---------------------------------------------------------------------------------------------
// What the process knows of its queues and of the buffers in flight

namespace {

int HeldFromEnvironment()
{
  const char* text = std::getenv("VELLICOR_METAL_HELD_BUFFERS");
  // An unset, non-numeric or negative value gives 0, which means no hold.
  const int held = text ? std::atoi(text) : 0;
  return held > 0 ? held : 0;
}

std::atomic<int> gHeldBuffers{HeldFromEnvironment()};
// Also read by TakeRunnable to tell which buffers are still among the most recent ones.
std::atomic<uint64_t> gLastCommit{0}; // commits so far in the process

struct Worker
{
  // Shared with the worker's lambda, so the flag stays valid even after the core is gone.
  std::shared_ptr<std::atomic<bool>> leaving; // set once it has nothing more to do and returns
  std::thread thread;
};

struct Flight
{
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::weak_ptr<QueueCore>> cores;
  int64_t inFlight = 0; // committed buffers whose completed handlers have not returned
  int64_t running = 0;  // buffers a thread is running now
  std::vector<Worker> workers;
};

// Made on first use. It outlives the static destructors while queues are left that workers may
// still serve; otherwise it goes with the module (see DrainAtExit).
std::atomic<Flight*> gFlight{nullptr};

Flight& TheFlight()
{
  Flight* flight = gFlight.load();
  if (!flight)
  {
    Flight* made = new Flight();
    // If two threads race on first use, the loser deletes its own Flight and uses the winner's.
    if (gFlight.compare_exchange_strong(flight, made))
      flight = made;
    else
      delete made;
  }
  return *flight;
}

// The workers that have ended or are about to, taken out of the list to be joined (lock held).
std::vector<Worker> TakeEndedWorkers(Flight& flight)
{
  std::vector<Worker> ended;
  // Workers still running stay in the list; erase returns the next element, so no element is
  // skipped.
  for (auto it = flight.workers.begin(); it != flight.workers.end();)
    if (it->leaving->load())
    {
      ended.push_back(std::move(*it));
      it = flight.workers.erase(it);
    }
    else
      ++it;
  return ended;
}

// Every live queue core (a snapshot: taken under the lock, used without it).
std::vector<std::shared_ptr<QueueCore>> LiveCores()
{
  Flight& flight = TheFlight();
  std::lock_guard<std::mutex> lock(flight.mutex);
  std::vector<std::shared_ptr<QueueCore>> cores;
  // Expired entries are skipped here but not removed; RegisterCore prunes them.
  for (const auto& weak : flight.cores)
    if (std::shared_ptr<QueueCore> core = weak.lock())
      cores.push_back(std::move(core));
  return cores;
}

// Drains when the module ends, so that no worker runs this module's code after it has gone;
// reports what is left alive when asked to.
struct DrainAtExit
{
  // Frees the Flight only when no worker is left and every core has expired. Otherwise it stays
  // allocated for threads that may still use it.
  ~DrainAtExit()
  {
    if (Flight* flight = gFlight.load())
    {
      WaitUntilAllCommandBuffersCompleted();
      bool idle;
      {
        std::lock_guard<std::mutex> lock(flight->mutex);
        idle = flight->workers.empty() &&
               std::all_of(flight->cores.begin(), flight->cores.end(),
                           [](const std::weak_ptr<QueueCore>& core) { return core.expired(); });
      }
      if (idle)
        delete gFlight.exchange(nullptr);
    }
    // The live-object count is printed only when the report environment variable is set, whatever
    // its value.
    if (std::getenv("VELLICOR_METAL_LIVE_REPORT"))
      std::fprintf(stderr, "Metal stand-in: %lld objects alive after the last command buffer completed\n",
                   static_cast<long long>(Object::LiveCount()));
  }
} gDrainAtExit;

} // namespace

uint64_t CountCommitted()
{
  Flight& flight = TheFlight();
  std::lock_guard<std::mutex> lock(flight.mutex);
  // Raised under the same lock that issues the serial, so serials run 1, 2, 3, … with no
  // duplicates and each one is already counted in flight.
  flight.inFlight++;
  return ++gLastCommit;
}

void CountStarted()
{
  Flight& flight = TheFlight();
  {
    std::lock_guard<std::mutex> lock(flight.mutex);
    flight.running++;
  }
  // Notified after unlocking, so woken waiters do not immediately block on the mutex.
  flight.changed.notify_all();
}

void CountCompleted()
{
  Flight& flight = TheFlight();
  {
    std::lock_guard<std::mutex> lock(flight.mutex);
    // Each buffer is counted started once, before it completes, so both counts drop back together.
    flight.inFlight--;
    flight.running--;
  }
  flight.changed.notify_all();
}

void WakeHeldQueues()
{
  // Only matters while a hold is active. Every core is woken because the buffer that the newest
  // commit frees may sit in any queue.
  if (gHeldBuffers.load() > 0)
    for (const auto& core : LiveCores())
      core->Wake();
}

void RegisterCore(const std::shared_ptr<QueueCore>& core)
{
  Flight& flight = TheFlight();
  std::lock_guard<std::mutex> lock(flight.mutex);
  // Pruning expired entries on each registration keeps destroyed queues from accumulating.
  flight.cores.erase(std::remove_if(flight.cores.begin(), flight.cores.end(),
                                    [](const std::weak_ptr<QueueCore>& w) { return w.expired(); }),
                     flight.cores.end());
  flight.cores.push_back(core);
}

void QueueCore::Enqueue(CommandBuffer& buffer)
{
  std::lock_guard<std::mutex> lock(mMutex);
  buffer.mSequence = mNextSequence++;
  // Entering the list at enqueue time rather than at commit fixes the running order to enqueue
  // order.
  mOrder.push_back(Ref<CommandBuffer>(&buffer));
}

Ref<CommandBuffer> QueueCore::TakeRunnable()
{
  // Caller holds mMutex. Only the front is looked at, so a buffer enqueued but never committed
  // blocks every buffer behind it in its queue.
  if (mOrder.empty() || mOrder.front()->Status() != CommandBufferStatus::Committed)
    return nullptr;
  // Held: one of the last `held` buffers committed in the process, and not released.
  const uint64_t held = uint64_t(gHeldBuffers.load());
  const CommandBuffer& front = *mOrder.front();
  // For example, with held = 2 and 10 commits so far, serial 9 is held (9 + 2 > 10) and serial 8
  // runs (8 + 2 = 10). A sequence at or below mReleasedThrough runs regardless.
  if (held > 0 && front.mSequence > mReleasedThrough && front.mCommitSerial + held > gLastCommit.load())
    return nullptr;
  Ref<CommandBuffer> buffer = std::move(mOrder.front());
  mOrder.pop_front();
  return buffer;
}

void QueueCore::Committed(CommandBuffer& buffer, bool synchronous)
{
  std::unique_lock<std::mutex> lock(mMutex);
  if (mHasWorker || !synchronous)
  {
    if (!mHasWorker)
      StartWorker();
    // A worker committing synchronously must not wait for its own thread, which could never get to
    // the buffer.
    const bool onWorker = mWorkerId == std::this_thread::get_id();
    lock.unlock();
    mWake.notify_all();
    if (synchronous && !onWorker)
      buffer.WaitUntilCompleted();
    return;
  }
  // Synchronous: run what is runnable here, unless an outer drain on this thread already does.
  // Nothing is held on a synchronous device.
  if (mDraining)
    return;
  mDraining = true;
  // Releases everything enqueued so far, so an active hold cannot stall a synchronous run.
  mReleasedThrough = mNextSequence - 1;
  while (Ref<CommandBuffer> next = TakeRunnable())
  {
    lock.unlock();
    CountStarted();
    next->Execute();
    // The reference is dropped before CountCompleted, so a waiter woken by the count finds the
    // buffer already let go.
    next = nullptr;
    CountCompleted();
    lock.lock();
  }
  mDraining = false;
}

void QueueCore::StartWorker()
{
  // Called with mMutex held. The Flight lock is taken inside it, so the core lock comes before the
  // Flight lock, and the Flight lock is never held while taking a core lock.
  mWorkerLeaving = std::make_shared<std::atomic<bool>>(false);
  // shared_from_this keeps the core alive while its worker runs, which requires that the core be
  // owned by a shared_ptr, as the queue constructor does.
  std::thread thread([self = shared_from_this(), leaving = mWorkerLeaving]() mutable {
    self->WorkerLoop(*leaving);
    self.reset(); // the core may end here
  });
  mHasWorker = true;
  mWorkerId = thread.get_id();
  Flight& flight = TheFlight();
  std::lock_guard<std::mutex> lock(flight.mutex);
  flight.workers.push_back(Worker{mWorkerLeaving, std::move(thread)});
}

void QueueCore::LeaveLocked()
{
  // A worker leaves only after Shutdown and with nothing left in the order; a held buffer
  // therefore keeps it.
  if (mStopping && mOrder.empty() && mHasWorker)
  {
    mWorkerLeaving->store(true);
    mHasWorker = false; // a buffer committed after this gets a worker of its own
  }
}

void QueueCore::WorkerLoop(const std::atomic<bool>& leaving)
{
  std::unique_lock<std::mutex> lock(mMutex);
  while (!leaving.load())
  {
    Ref<CommandBuffer> next = TakeRunnable();
    if (!next)
    {
      // With nothing runnable, the worker either leaves or sleeps until Committed, Wake,
      // ReleaseThrough or Shutdown notifies. A spurious wakeup just loops.
      LeaveLocked();
      if (!leaving.load())
        mWake.wait(lock);
      continue;
    }
    lock.unlock();
    CountStarted();
    next->Execute();
    next = nullptr; // the last reference may go here: release it without the lock
    lock.lock();
    // Marked as leaving before the drain point hears of the last completion, so that it joins
    // this thread.
    LeaveLocked();
    lock.unlock();
    // Counted without the core lock, keeping the lock order.
    CountCompleted();
    lock.lock();
  }
}

void QueueCore::Shutdown()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Buffers already queued still run; the worker leaves once they are done.
    mStopping = true;
    LeaveLocked();
  }
  mWake.notify_all();
}

void QueueCore::ReleaseThrough(uint64_t sequence)
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Zero means everything enqueued so far: with mNextSequence at 7, buffers through sequence 6
    // are released. std::max keeps the mark from moving back.
    mReleasedThrough = std::max(mReleasedThrough, sequence == 0 ? mNextSequence - 1 : sequence);
  }
  mWake.notify_all();
}

void QueueCore::Wake()
{
  // Taking the lock orders the wake after a worker's look at the hold.
  { std::lock_guard<std::mutex> lock(mMutex); }
  mWake.notify_all();
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Frames in flight

void SetHeldCommandBuffers(int count)
{
  // Lowering or clearing the count can free buffers, so every core is woken to look again.
  detail::gHeldBuffers.store(count > 0 ? count : 0);
  for (const auto& core : detail::LiveCores())
    core->Wake();
}

int HeldCommandBuffers() { return detail::gHeldBuffers.load(); }

void ReleaseHeldCommandBuffers()
{
  for (const auto& core : detail::LiveCores())
    core->ReleaseThrough(0);
}

bool CommandBuffersRunning()
{
  detail::Flight& flight = detail::TheFlight();
  std::lock_guard<std::mutex> lock(flight.mutex);
  return flight.running > 0;
}

void WaitUntilAllCommandBuffersCompleted()
{
  detail::Flight& flight = detail::TheFlight();
  std::unique_lock<std::mutex> lock(flight.mutex);
  while (flight.inFlight > 0)
  {
    lock.unlock();
    // Holds are released first; otherwise held buffers would never complete and the loop would
    // wait forever.
    ReleaseHeldCommandBuffers();
    lock.lock();
    const int64_t before = flight.inFlight;
    // While a buffer runs, its completion is awaited however slowly a busy machine runs it. A
    // buffer that never completes stands behind one that was enqueued and never committed, and
    // then none runs: ten seconds in which no thread starts one tell that apart from a worker
    // that has yet to be scheduled.
    if (before > 0 && flight.running > 0)
      flight.changed.wait(lock, [&] { return flight.inFlight < before || flight.running == 0; });
    else if (before > 0 && !flight.changed.wait_for(lock, std::chrono::seconds(10), [&] {
               return flight.inFlight < before || flight.running > 0;
             }))
    {
      std::fprintf(stderr,
                   "Metal stand-in: %lld committed command buffers never complete (an earlier buffer of their "
                   "queue was enqueued and never committed)\n",
                   static_cast<long long>(flight.inFlight));
      std::abort();
    }
  }
  // Joined only after unlocking, because a leaving worker still takes the Flight lock in
  // CountCompleted.
  std::vector<detail::Worker> ended = detail::TakeEndedWorkers(flight);
  lock.unlock();
  for (detail::Worker& worker : ended)
    worker.thread.join();
}

// ---------------------------------------------------------------------------------------------
// Queue

CommandQueue::CommandQueue(Device& device) : mDevice(&device), mCore(std::make_shared<detail::QueueCore>())
{
  // Registered so process-wide calls such as the hold and its release reach this queue.
  detail::RegisterCore(mCore);
}

// The queue does not join its worker. The core may outlive the queue through the worker and its
// buffers.
CommandQueue::~CommandQueue() { mCore->Shutdown(); }

Ref<CommandBuffer> CommandQueue::NewCommandBuffer()
{
  // Each buffer shares ownership of the core, so it can still run and wait after its queue is
  // gone.
  return Ref<CommandBuffer>::Adopt(new CommandBuffer(*mDevice, mCore));
}

// ---------------------------------------------------------------------------------------------
// Command buffer

CommandBuffer::CommandBuffer(Device& device, std::shared_ptr<detail::QueueCore> queue)
  : mDevice(&device)
  , mQueue(std::move(queue))
{
}

CommandBuffer::~CommandBuffer() = default;

CommandBufferStatus CommandBuffer::Status() const
{
  std::lock_guard<std::mutex> lock(mStatusMutex);
  return mStatus;
}

void CommandBuffer::SetStatus(CommandBufferStatus status)
{
  {
    std::lock_guard<std::mutex> lock(mStatusMutex);
    mStatus = status;
  }
  // Notified after unlocking; waiters recheck the status under the mutex.
  mStatusChanged.notify_all();
}

Ref<RenderCommandEncoder> CommandBuffer::NewRenderCommandEncoder(const RenderPassDescriptor& descriptor)
{
  const char* problem = nullptr;
  const Texture* color = descriptor.colorAttachments[0].texture.Get();
  const Texture* stencil = descriptor.stencilAttachment.texture.Get();
  // Only the first problem found is reported, and no pass is recorded for it.
  if (mEncoderOpen)
    problem = "another encoder is still open";
  else if (Status() != CommandBufferStatus::NotEnqueued && Status() != CommandBufferStatus::Enqueued)
    problem = "the command buffer is already committed";
  else if (!color && !stencil)
    problem = "the pass has no attachment";
  else if (color && (color->GetPixelFormat() == PixelFormat::Stencil8 || !(color->Usage() & TextureUsageRenderTarget)))
    problem = "the colour attachment is not a colour render target";
  else if (color && descriptor.colorAttachments[0].level >= color->MipmapLevelCount())
    problem = "the colour attachment's level does not exist";
  else if (stencil && (stencil->GetPixelFormat() != PixelFormat::Stencil8 || !(stencil->Usage() & TextureUsageRenderTarget)))
    problem = "the stencil attachment is not a Stencil8 render target";
  if (problem)
  {
    mDevice->ReportValidationError(std::string("renderCommandEncoder: ") + problem);
    return nullptr;
  }
  auto pass = std::make_unique<detail::RecordedPass>();
  pass->kind = detail::RecordedPass::Kind::Render;
  pass->descriptor = descriptor;
  // The reference is taken before the move; the pass lives on the heap, so its address survives
  // the vector's growth.
  detail::RecordedPass& recorded = *pass;
  mPasses.push_back(std::move(pass));
  mEncoderOpen = true;
  return Ref<RenderCommandEncoder>::Adopt(new RenderCommandEncoder(*this, recorded));
}

Ref<BlitCommandEncoder> CommandBuffer::NewBlitCommandEncoder()
{
  if (mEncoderOpen || (Status() != CommandBufferStatus::NotEnqueued && Status() != CommandBufferStatus::Enqueued))
  {
    mDevice->ReportValidationError("blitCommandEncoder: another encoder is open or the buffer is committed");
    return nullptr;
  }
  auto pass = std::make_unique<detail::RecordedPass>();
  pass->kind = detail::RecordedPass::Kind::Blit;
  detail::RecordedPass& recorded = *pass;
  mPasses.push_back(std::move(pass));
  mEncoderOpen = true;
  return Ref<BlitCommandEncoder>::Adopt(new BlitCommandEncoder(*this, recorded));
}

void CommandBuffer::PresentDrawable(const Ref<Drawable>& drawable)
{
  if (drawable)
    mPresents.push_back(drawable);
}

void CommandBuffer::AddScheduledHandler(Handler handler) { mScheduledHandlers.push_back(std::move(handler)); }
void CommandBuffer::AddCompletedHandler(Handler handler) { mCompletedHandlers.push_back(std::move(handler)); }

void CommandBuffer::Enqueue()
{
  // A second Enqueue is ignored, so the buffer keeps its first place and sequence.
  if (Status() != CommandBufferStatus::NotEnqueued)
    return;
  SetStatus(CommandBufferStatus::Enqueued);
  mQueue->Enqueue(*this);
}

void CommandBuffer::Commit()
{
  CommandBufferStatus status = Status();
  if (status != CommandBufferStatus::NotEnqueued && status != CommandBufferStatus::Enqueued)
  {
    mDevice->ReportValidationError("commit: the command buffer was already committed");
    return;
  }
  if (mEncoderOpen)
  {
    mDevice->ReportValidationError("commit: an encoder was not ended");
    // The pass is marked ended, so calls through the forgotten encoder are refused; the commit
    // itself goes on.
    mPasses.back()->ended = true;
    mEncoderOpen = false;
  }
  // A buffer that was never enqueued takes its place in the queue now.
  Enqueue();
  for (const auto& pass : mPasses)
  {
    for (Texture* t : pass->WrittenTextures())
      t->CountPendingUse(true, 1);
    for (Texture* t : pass->ReadTextures())
      t->CountPendingUse(false, 1);
  }
  // The serial is set before the status becomes Committed, so TakeRunnable, which checks the
  // status first, never reads a serial that is not yet set.
  mCommitSerial = detail::CountCommitted();
  SetStatus(CommandBufferStatus::Committed);
  mQueue->Committed(*this, mDevice->IsSynchronous());
  // One more commit: the oldest held buffer of the process, in whichever queue, may run.
  detail::WakeHeldQueues();
}

void CommandBuffer::WaitFor(CommandBufferStatus wanted, const char* what)
{
  const CommandBufferStatus status = Status();
  // Waiting on a buffer that can never run would block forever, so the process aborts with a
  // message instead.
  if (status == CommandBufferStatus::NotEnqueued || status == CommandBufferStatus::Enqueued)
  {
    std::fprintf(stderr, "Metal stand-in: %s on a command buffer that was never committed\n", what);
    std::abort();
  }
  // Waiting for a buffer makes the GPU catch up with it, held or not.
  if (status < wanted)
    mQueue->ReleaseThrough(mSequence);
  std::unique_lock<std::mutex> lock(mStatusMutex);
  // Relies on the status values rising in lifecycle order, so a later status also satisfies an
  // earlier wanted one.
  mStatusChanged.wait(lock, [&] { return uint64_t(mStatus) >= uint64_t(wanted); });
}

void CommandBuffer::WaitUntilScheduled() { WaitFor(CommandBufferStatus::Scheduled, "waitUntilScheduled"); }
void CommandBuffer::WaitUntilCompleted() { WaitFor(CommandBufferStatus::Completed, "waitUntilCompleted"); }

void CommandBuffer::Execute()
{
  SetStatus(CommandBufferStatus::Scheduled);
  // Scheduled handlers run before any pass, on whichever thread executes the buffer.
  for (auto& handler : mScheduledHandlers)
    handler(*this);
  const bool executes = mDevice->ExecutesPasses();
  for (const auto& pass : mPasses)
  {
    const std::vector<Texture*> written = pass->WrittenTextures();
    if (executes)
      for (Texture* t : written)
      {
        // Each written texture's storage is locked while it is told of the coming write.
        std::lock_guard<std::mutex> lock(t->StorageMutex());
        t->GpuWillWrite();
      }
    if (executes && pass->kind == detail::RecordedPass::Kind::Render)
      detail::ExecuteRenderPass(*mDevice, *pass);
    else if (executes)
      detail::ExecuteBlitPass(*mDevice, *pass);
    // The pending-use counts are undone even when the device does not execute passes, keeping them
    // balanced with Commit.
    for (Texture* t : written)
      t->CountPendingUse(true, -1);
    for (Texture* t : pass->ReadTextures())
      t->CountPendingUse(false, -1);
  }
  if (executes)
    for (auto& drawable : mPresents)
      drawable->PresentAfterCompletion();
  // What the passes held is let go before anyone hears of completion.
  mPasses.clear();
  mPresents.clear();
  SetStatus(CommandBufferStatus::Completed);
  // Moved out so the member list is empty while handlers run and afterwards.
  std::vector<Handler> handlers = std::move(mCompletedHandlers);
  for (auto& handler : handlers)
    handler(*this);
  handlers.clear(); // what the handlers hold goes before the drain point hears of it
}

// ---------------------------------------------------------------------------------------------
// Encoders

CommandEncoder::CommandEncoder(CommandBuffer& buffer, detail::RecordedPass& pass) : mBuffer(&buffer), mPass(&pass) {}

bool CommandEncoder::Open(const char* what)
{
  const CommandBufferStatus status = mBuffer->Status();
  const bool committed = status != CommandBufferStatus::NotEnqueued && status != CommandBufferStatus::Enqueued;
  // Commands are accepted only while the buffer is uncommitted and this pass has not ended.
  if (!committed && !mPass->ended)
    return true;
  mBuffer->GetDevice().ReportValidationError(std::string(what) + (committed ? " after commit" : " after endEncoding"));
  return false;
}

void RenderCommandEncoder::Record(detail::RenderCommand&& command, const char* what, uint64_t index, uint64_t limit)
{
  if (!Open(what))
    return;
  // A limit of 0 means the command has no binding index. For example, an index equal to kBuffers
  // is rejected and nothing is recorded.
  if (limit > 0)
  {
    if (index >= limit)
    {
      mBuffer->GetDevice().ReportValidationError(std::string(what) + ": index out of range");
      return;
    }
    command.index = uint32_t(index);
  }
  mPass->renderCommands.push_back(std::move(command));
}

namespace {
detail::RenderCommand Command(detail::RenderOp op, Ref<Object> object = nullptr, uint64_t a = 0, uint64_t kind = 0)
{
  detail::RenderCommand c;
  c.op = op;
  c.object = std::move(object);
  c.a = a;
  c.kind = kind;
  return c;
}
constexpr uint64_t kBuffers = kMaxBufferBindings;
constexpr uint64_t kTextures = kMaxTextureBindings;
} // namespace

void RenderCommandEncoder::SetRenderPipelineState(const Ref<RenderPipelineState>& state)
{
  Record(Command(detail::RenderOp::SetPipeline, state), "setRenderPipelineState");
}

void RenderCommandEncoder::SetDepthStencilState(const Ref<DepthStencilState>& state)
{
  Record(Command(detail::RenderOp::SetDepthStencil, state), "setDepthStencilState");
}

void RenderCommandEncoder::SetStencilReferenceValue(uint32_t value) { SetStencilReferenceValues(value, value); }

void RenderCommandEncoder::SetStencilReferenceValues(uint32_t front, uint32_t back)
{
  auto c = Command(detail::RenderOp::SetStencilReference);
  // The front value is stored in index and the back value in back.
  c.index = front;
  c.back = back;
  Record(std::move(c), "setStencilReferenceValue");
}

void RenderCommandEncoder::SetCullMode(CullMode mode)
{
  Record(Command(detail::RenderOp::SetCullMode, nullptr, 0, uint64_t(mode)), "setCullMode");
}

void RenderCommandEncoder::SetFrontFacingWinding(Winding winding)
{
  Record(Command(detail::RenderOp::SetWinding, nullptr, 0, uint64_t(winding)), "setFrontFacingWinding");
}

void RenderCommandEncoder::SetViewport(const Viewport& viewport)
{
  auto c = Command(detail::RenderOp::SetViewport);
  c.viewport = viewport;
  Record(std::move(c), "setViewport");
}

void RenderCommandEncoder::SetVertexBuffer(const Ref<Buffer>& buffer, uint64_t offset, uint64_t index)
{
  Record(Command(detail::RenderOp::SetVertexBuffer, buffer, offset), "setVertexBuffer", index, kBuffers);
}

void RenderCommandEncoder::SetVertexBufferOffset(uint64_t offset, uint64_t index)
{
  Record(Command(detail::RenderOp::SetVertexBufferOffset, nullptr, offset), "setVertexBufferOffset", index, kBuffers);
}

bool RenderCommandEncoder::CheckConstantOffset(uint64_t offset, const char* what)
{
  // Zero and any multiple of the alignment pass. A misaligned offset is reported and the binding
  // is not recorded.
  if (offset % kConstantBufferOffsetAlignment == 0)
    return true;
  mBuffer->GetDevice().ReportValidationError(std::string(what) + ": offset " + std::to_string(offset) +
                                             " of a constant buffer is not a multiple of 256");
  return false;
}

void RenderCommandEncoder::SetFragmentBuffer(const Ref<Buffer>& buffer, uint64_t offset, uint64_t index)
{
  if (!CheckConstantOffset(offset, "setFragmentBuffer"))
    return;
  Record(Command(detail::RenderOp::SetFragmentBuffer, buffer, offset), "setFragmentBuffer", index, kBuffers);
}

void RenderCommandEncoder::SetFragmentBufferOffset(uint64_t offset, uint64_t index)
{
  if (!CheckConstantOffset(offset, "setFragmentBufferOffset"))
    return;
  Record(Command(detail::RenderOp::SetFragmentBufferOffset, nullptr, offset), "setFragmentBufferOffset", index,
         kBuffers);
}

void RenderCommandEncoder::SetFragmentTexture(const Ref<Texture>& texture, uint64_t index)
{
  // A null texture passes the check and is recorded as an unbinding.
  if (texture && texture->IsFramebufferOnly())
  {
    mBuffer->GetDevice().ReportValidationError("setFragmentTexture: a framebuffer-only texture cannot be sampled");
    return;
  }
  Record(Command(detail::RenderOp::SetFragmentTexture, texture), "setFragmentTexture", index, kTextures);
}

void RenderCommandEncoder::SetFragmentSamplerState(const Ref<SamplerState>& sampler, uint64_t index)
{
  Record(Command(detail::RenderOp::SetFragmentSampler, sampler), "setFragmentSamplerState", index, kTextures);
}

void RenderCommandEncoder::DrawPrimitives(PrimitiveType type, uint64_t vertexStart, uint64_t vertexCount)
{
  auto c = Command(detail::RenderOp::Draw, nullptr, vertexStart, uint64_t(type));
  // a holds the first vertex, b the count, and kind the primitive type.
  c.b = vertexCount;
  Record(std::move(c), "drawPrimitives");
}

void RenderCommandEncoder::DrawIndexedPrimitives(PrimitiveType type, uint64_t indexCount, IndexType indexType,
                                                 const Ref<Buffer>& indexBuffer, uint64_t indexBufferOffset)
{
  auto c = Command(detail::RenderOp::DrawIndexed, indexBuffer, indexCount, uint64_t(type));
  // a holds the index count, b the index type and c the offset into the index buffer.
  c.b = uint64_t(indexType);
  c.c = indexBufferOffset;
  Record(std::move(c), "drawIndexedPrimitives");
}

void BlitCommandEncoder::CopyFromBuffer(const Ref<Buffer>& source, uint64_t sourceOffset, uint64_t sourceBytesPerRow,
                                        uint64_t, const Size& sourceSize, const Ref<Texture>& destination, uint64_t,
                                        uint64_t destinationLevel, const Origin& destinationOrigin)
{
  // The unnamed parameters are accepted and ignored.
  if (!Open("copyFromBuffer"))
    return;
  if (!source || !destination)
  {
    mBuffer->GetDevice().ReportValidationError("copyFromBuffer: no source or destination");
    return;
  }
  detail::BlitCommand c;
  c.op = detail::BlitOp::CopyBufferToTexture;
  c.buffer = source;
  c.texture = destination;
  c.sourceOffset = sourceOffset;
  c.bytesPerRow = sourceBytesPerRow;
  c.size = sourceSize;
  c.level = destinationLevel;
  c.origin = destinationOrigin;
  mPass->blitCommands.push_back(std::move(c));
}

void BlitCommandEncoder::GenerateMipmaps(const Ref<Texture>& texture)
{
  if (!Open("generateMipmaps"))
    return;
  if (!texture || texture->GetPixelFormat() == PixelFormat::Stencil8)
  {
    mBuffer->GetDevice().ReportValidationError("generateMipmaps: not a colour texture");
    return;
  }
  detail::BlitCommand c;
  c.op = detail::BlitOp::GenerateMipmaps;
  c.texture = texture;
  mPass->blitCommands.push_back(std::move(c));
}

void BlitCommandEncoder::SynchronizeResource(const Ref<Object>& resource)
{
  if (!Open("synchronizeResource"))
    return;
  detail::BlitCommand c;
  c.op = detail::BlitOp::Synchronize;
  // A resource that is not a texture leaves texture null. Such commands count as neither read nor
  // written, since both lists skip a null texture.
  c.texture = dynamic_cast<Texture*>(resource.Get());
  mPass->blitCommands.push_back(std::move(c));
}

void CommandEncoder::EndEncoding()
{
  // A second EndEncoding is refused, because the pass is already marked ended.
  if (!Open("endEncoding"))
    return;
  mPass->ended = true;
  mBuffer->EncoderEnded();
}

} // namespace standin::mtl
