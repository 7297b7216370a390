#pragma once
// What the plug-in has asked the host to set, parameter by parameter, and what the host last
// delivered: the one place where a host update is told apart as the answer to a request, the
// host's refusal of one, or a change of the host's own. The binding keeps one for its
// parameters; every value the plug-in side sets goes in here, and every host update of a
// parameter is classified here.
//
// The host model. A host answers one parameter's requests in the order they were asked: at
// once or late, within its precision (a 32-bit float, or a grid of kGridSteps steps or finer,
// rounded or truncated), coalesced (only the newest of those it holds) or not at all; never a
// later request of a parameter before an earlier one.
//
// The rule, for each parameter:
// - A value the plug-in side sets is stored in the parameter and recorded as a request in the
//   same step, under one lock, so that the value and the newest request never disagree whichever
//   threads set it. SetAndAsk (an editor control, a restore) always asks. Set (a reaction, an
//   editor action) asks unless the newest waiting request is that value, or, with nothing
//   waiting or refused, the host holds the value or its answer to a request of it: then the
//   parameter takes the host's value, and nothing is asked again of an exchange the host ended.
// - An update answers the oldest request still owed an answer (waiting or refused) when it lies
//   within kHostPrecision of it, else the one closest to it within kHostPrecision (the host
//   coalesced those before): the host took that request, with its precision, and every request
//   before it is done with. The parameter takes the host's value, unless a newer request waits
//   (the answer is set aside): kTaken when that moved it. Nothing the plug-in remembers moves for
//   an answer, prompt or late.
// - Another value while a request waits is the host's refusal (kRefused): the host kept or set
//   a value of its own (automation in Read mode snapping the control back). Its value wins, and
//   every request is done with.
// - Another value while nothing waits is the host's own change (kNewValue when it moves the
//   value): it always holds, and refused requests are forgotten.
// - A request the host leaves unanswered to its deadline is refused by its silence
//   (RefuseOverdue): the requests sent are remembered as refused, for their answers may still
//   come, and the parameter takes the host's last value (kTaken when that moved it), unless a
//   request not yet sent waits: that one goes to the host with the next pass. The deadline is the
//   end of the second idle round after the request went, stretched for a host seen to answer late
//   to the rounds its last answer took plus one (at most kMaxRoundsToAnswer), so that the next
//   requests wait for their answers rather than jump back while the user's hand is on the control.
// - A parameter keeps kMaxWaiting requests; older ones are dropped but counted, with the span of
//   their values: they are the oldest owed, so an update within kHostPrecision of that span is
//   the answer of the oldest dropped (set aside, or taken as above).
//
// So a late, rounded or coalesced answer has nothing to undo: it confirms, within the host's
// precision, what was asked, and a refusal by silence moves the parameter alone. The binding
// tells the plug-in a value taken (kTaken) apart from a refusal and from the host's own change,
// so that only what shows the parameter follows it.
//
// No exchange loops: every request is answered, set aside, refused or dropped, each once; neither
// an answer nor a refusal asks anything of the parameter it settles, and Set does not ask the
// host again for a value it holds as its answer. The requests stay bounded by the user's and the
// host's own moves, and once the last deadline has passed the parameter holds the last value the
// host delivered.
//
// The one case the rule cannot tell: the host's own change within kHostPrecision of a request
// still waiting or refused is taken for its answer. The parameter takes the host's value; it
// only reacts as to a value taken.
//
// Values are compared normalised, as the host sees them: within kSameNormalized they are the same
// value (a taper's round trip moves a value by rounding), so a value the plug-in sets is asked for
// unless the host holds it exactly or answered it. Nothing here allocates after Reset, and the
// lock is never held across a call out of this class, so a host may answer inside the request on
// the same thread.

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace plug {

class IParam;

class ParamRequests
{
public:
  // Requests a parameter keeps at once, waiting or refused.
  static constexpr int kMaxWaiting = 64;
  // Normalised values closer than this are the same value.
  static constexpr double kSameNormalized = 1e-12;
  // The coarsest grid a host keeps its values on, and so how far (normalised) its answer may
  // lie from the request it answers: a grid of 127 steps, truncating.
  static constexpr int kGridSteps = 127;
  static constexpr double kHostPrecision = 1.0 / kGridSteps;
  // The rounds a request waits for its answer before it counts as refused: the base, and the
  // most a host's late answers can stretch it to.
  static constexpr unsigned kRoundsToAnswer = 2;
  static constexpr unsigned kMaxRoundsToAnswer = 32;

  // What a host update, or a refusal by silence, did to a parameter.
  enum class EUpdate
  {
    kNone,     // it holds what it held
    kNewValue, // the host's own change: the parameter took the host's value
    kRefused,  // the host refused a waiting request: the parameter took the host's value
    kTaken,    // an answer, or a refusal by silence, moved the parameter to the host's value
  };

  // Room for nParams parameters, nothing waiting, the host's values at 0 (may throw).
  void Reset(int nParams);
  int Size() const { return static_cast<int>(mSlots.size()); }

  // Store `value` in `param` (parameter index paramIdx) stepped and clamped, and record it as a
  // request; true when a request is to go to the host. A NaN value, or an index outside the
  // table, changes nothing (false). SetAndAsk always asks; Set as the rule says.
  bool SetAndAsk(int paramIdx, IParam& param, double value);
  bool Set(int paramIdx, IParam& param, double value);

  // The newest request not yet sent of a parameter from paramIdx on: marks it sent and gives
  // its parameter and normalised value. False when no parameter from there has one.
  // - TakeUnsent: any such request.
  // - TakeSettled: only a request made before the last call of EndRound, one that has waited a
  //   whole round (the host's idle period) for an update that would make it needless.
  bool TakeUnsent(int& paramIdx, double& normalized);
  bool TakeSettled(int& paramIdx, double& normalized);
  // Ends a round: what waits from now on has waited through it.
  void EndRound();
  // After EndRound: the refusal by silence of parameter paramIdx's requests, when the oldest one
  // waiting has passed its deadline (kNone also for an index outside the table).
  EUpdate RefuseOverdue(int paramIdx, IParam& param);
  // Requests not yet sent are dropped (the host has gone; its next initialisation publishes the
  // parameters' values instead). Those sent may still be answered.
  void DropUnsent();

  // A host update of parameter paramIdx (its normalised value, already clamped to 0..1),
  // classified by the rule above; the parameter holds the host's value (shaped, stepped,
  // clamped) unless kNone. An index outside the table stores nothing (kNone).
  EUpdate FromHost(int paramIdx, IParam& param, double normalized);

  // The host's value of a parameter as the binding publishes it (at initialisation).
  void Publish(int paramIdx, double normalized);

private:
  struct Request
  {
    double normalized = 0.0;
    bool sent = false;
    bool refused = false;   // not answered by its deadline: an answer may still come
    unsigned round = 0;     // the round it was made in
    unsigned sentRound = 0; // the round it was sent in
  };
  // One parameter's requests, oldest first, in a ring: those refused, then those waiting, of
  // which only the newest may be unsent.
  struct Slot
  {
    std::array<Request, kMaxWaiting> ring{};
    int first = 0;
    int count = 0;
    int refused = 0;           // the oldest `refused` of the ring
    int dropped = 0;           // requests older than the ring's, dropped unanswered ...
    double droppedLow = 0.0;   // ... with their values within these
    double droppedHigh = 0.0;
    double host = 0.0;         // the host's last value
    double hostAnswered = -1;  // the request that value answered (-1: none, the host's own)
    unsigned deadline = kRoundsToAnswer;
    Request& At(int k) { return ring[static_cast<size_t>((first + k) % kMaxWaiting)]; }
    const Request& At(int k) const { return ring[static_cast<size_t>((first + k) % kMaxWaiting)]; }
    Request& Newest() { return At(count - 1); }
    const Request& Newest() const { return At(count - 1); }
    int Waiting() const { return count - refused; }
    bool NewestUnsent() const { return Waiting() > 0 && !Newest().sent; }
    // Whether the host may still answer a request of the parameter's that no longer waits.
    bool AnswersOwed() const { return refused > 0 || dropped > 0; }
    void DropOldest(int n);
    void Push(const Request& request);
    void ForgetAll();
    // The ring's counts are within it, refused requests come before waiting ones, and only the
    // newest may be unsent (asserted).
    void Check() const;
  };

  enum class EAsk
  {
    kWhenNeeded, // Set
    kAlways,     // SetAndAsk
  };
  enum class ETake
  {
    kAny,     // TakeUnsent
    kSettled, // TakeSettled
  };
  bool Record(int paramIdx, IParam& param, double value, EAsk ask);
  // Whether a value the plug-in sets by itself is a request (Set).
  static bool Needed(const Slot& slot, double normalized);
  bool Take(int& paramIdx, double& normalized, ETake which);
  static bool Same(double a, double b);
  // The request the host's value answers, by the rule above: its place in the ring, kDropped for
  // the oldest dropped, kNoRequest for none.
  static constexpr int kDropped = -2;
  static constexpr int kNoRequest = -1;
  static int Answered(const Slot& slot, double normalized);
  // The deadline after an answer to `request` in round mRound (lock held).
  void LearnLateness(Slot& slot, const Request& request) const;
  // The parameter takes the host's value: `moved` when that changes it, else kNone (lock held).
  static EUpdate TakeHostValue(IParam& param, double normalized, EUpdate moved);
  bool Valid(int paramIdx) const { return paramIdx >= 0 && paramIdx < Size(); }

  mutable std::mutex mLock;
  std::vector<Slot> mSlots;
  unsigned mRound = 0;
};

} // namespace plug
