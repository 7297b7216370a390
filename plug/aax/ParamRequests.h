#pragma once
// What the plug-in has asked the host to set, parameter by parameter, and what the host last
// delivered: the one place where the host's answer to a request is told apart from a change of
// the host's own. The binding keeps one for its parameters; every value the plug-in side sets
// (an editor control, a reaction, a restore, a recall, the editor's own actions) goes in here,
// and every host update of a parameter is classified here.
//
// The rule, for each parameter:
// - A value the plug-in side sets is stored in the parameter and recorded as a request in the
//   same step, under one lock, so that the parameter's value and its newest request never
//   disagree, whichever threads set it at once. The request then goes to the host (at once, or
//   with the next TellHost pass of the binding); a value the host already holds, or is already
//   being asked for, makes no new request unless the caller insists (Set's `always`).
// - Answers are matched in the host's order. An update equal to a waiting request answers the
//   oldest such request. Every request before it is passed over: the host took them in turn
//   and said nothing of them (it coalesced them), or it answers them out of order, later.
//   - When that request is the newest, the parameter holds its value already and has reacted
//     to it, or chosen not to: nothing is stored, no reaction runs (kAnswer).
//   - When a later request replaced it, the update is set aside (kReplacedAnswer): it changes
//     nothing, and the later request's answer is still to come.
// - An update of another value while a request waits is a refusal (kRefused): the host kept
//   its own value (automation in Read mode snapping the control back, say), or changed it
//   itself meanwhile. Either way the host's value wins: every request is done with, and the
//   parameter takes the host's value.
// - A request the host has not answered by its deadline counts as refused as well
//   (RefuseOverdue): the parameter takes the last value the host delivered for it, so an update
//   set aside as the answer to a replaced request is then applied. The deadline is the end of
//   the first whole idle round after the request was sent (the second EndRound after it went),
//   or later for a host seen to answer late (below). A request never sent is dropped then;
//   those sent are remembered as refused, for their answers may still come.
// - A late answer is an answer. An update that answers a request refused for lateness is its
//   late answer, and every request before it is passed over (kLateAnswer): the parameter takes
//   the host's value at once, in the host's order, but its reaction is the refusal's, so it asks
//   the host for nothing.
//   While a newer request that was sent still waits, the late answer is set aside instead
//   (kReplacedAnswer): that request's own answer, or its refusal, settles the value; a newer
//   request never sent is dropped. Since hosts may round what they answer, a refused request
//   counts as answered by a value within kLateAnswerDistance of it.
// - A stale answer changes nothing. An update equal to a request passed over, that answers no
//   waiting or refused request, comes after the host answered a newer one (kStaleAnswer): the
//   parameter keeps the newer value, and since the host now holds the stale one, the value is
//   asked for again, unless a request waits to settle it. So the last value the plug-in set (a
//   restore's, say) stands whatever order the host answers in.
// - Refused and passed-over requests are remembered until the host sends a value that answers
//   none of the remembered or waiting requests (a refusal, or kNewValue below), or until the ring
//   is full: the oldest go first.
// - An update while nothing waits, and that answers no remembered request, is the host's own
//   change (kNewValue); it counts as a change only when it moves the value (kSameValue
//   otherwise).
// So once the deadline of the plug-in's last request has passed, the parameter holds the last
// value the host delivered (or published), whether the host answered, coalesced, ignored its
// requests or answered with another value; until then it holds its newest request, or the
// host's value after a refusal. An answer that comes after the deadline moves the parameter
// once more, to the value it answers, and makes no request.
//
// The deadline follows the host. Each answer to a request that was sent sets the parameter's
// deadline to the rounds that answer took plus one (at least kRoundsToAnswer, at most
// kMaxRoundsToAnswer), so that once a host's late answer has been recognised, the next requests
// of that parameter wait for their answers rather than jump back to the host's old value while
// the user's hand is still on the control. A refusal by silence puts the deadline back to its
// base, so a host that refuses in silence still wins within kRoundsToAnswer rounds of the
// request after it. No end state depends on the deadline: only how long the host's old value
// shows meanwhile.
//
// No host can loop through this: every request is answered in time, answered late, passed over
// or refused, and neither a late answer nor a refusal asks anything of the parameter it settles
// (the binding runs the refusal's reaction for both: HandleRefusedParamChange). A stale answer
// asks once for the value the parameter already holds, and that request is answered, refused,
// or passed over in turn, each at most once. Only the answer of a request no longer remembered
// can start a reaction that asks again, and the requests that reaction makes are remembered
// themselves, so the exchange dies out once fewer than kMaxWaiting wait.
//
// The one case the rule cannot tell apart: a host refuses a request in silence, or passes it
// over, and later plays as its own change a value equal to that request (within
// kLateAnswerDistance of a refused one) while it is still remembered. It is taken for the late
// answer: the parameter takes the host's value and host and instance agree, but the plug-in
// reacts as to a refusal (for a linked gain, the link re-bases on the pair the instance holds
// rather than moving the other gain), for that one value only; or, for a request passed over,
// for the stale answer: the plug-in asks for its own value once more, and a host that refuses
// that keeps its own.
//
// A refusal is told apart from the host's own change so that the plug-in's reactions can tell
// it too: the host has just said no to what the plug-in asked, and a reaction that asks the
// host again for the same thing would only be refused again.
//
// When more requests wait than the ring holds, the oldest is dropped: a remembered one first,
// and forgotten; a waiting one is counted. An update that matches none of those kept while
// counted ones wait is taken for the answer of the oldest counted one and set aside, so a host
// that answers a long burst late, in order, runs no reaction for it. Should it have been the
// host's own value instead, the deadline applies it. A refusal ends the count: from then on the
// answer of a request no longer kept is the host's own change.
//
// Values are compared as the host sees them: normalised, within kSameNormalized (a taper's round
// trip moves a value by rounding). Nothing here allocates after Reset, and the lock is never held
// across a call out of this class, so a host may answer inside the request on the same thread.

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace plug {

class IParam;

class ParamRequests
{
public:
  // Requests a parameter keeps at once, waiting or refused; when more come, the oldest is
  // dropped (see above).
  static constexpr int kMaxWaiting = 64;
  // Normalised values closer than this are the same value.
  static constexpr double kSameNormalized = 1e-12;
  // A refused request counts as answered by a value this close to it (normalised): a host that
  // rounds its values to 128 steps, or truncates them, answers within it.
  static constexpr double kLateAnswerDistance = 1.0 / 128.0;
  // The rounds a request waits for its answer before it counts as refused: the base, and the
  // most a host's late answers can stretch it to.
  static constexpr unsigned kRoundsToAnswer = 2;
  static constexpr unsigned kMaxRoundsToAnswer = 32;

  // What a host update of a parameter was.
  enum class EUpdate
  {
    kAnswer,         // the answer to the newest request: nothing changed
    kReplacedAnswer, // the answer to a request a later one replaced: set aside, nothing changed
    kSameValue,      // the host's value is the one the parameter holds: nothing changed
    kNewValue,       // the host's own change: the parameter took the host's value
    kRefused,        // the host refused a waiting request: the parameter took the host's value
    kLateAnswer,     // the answer to a request refused for lateness: the parameter took it
    kStaleAnswer,    // the answer to a request passed over: nothing changed, the value is asked again
  };
  // Whether the parameter took the host's value and reacts as to the host's refusal of its
  // request (kRefused, kLateAnswer): no reaction may ask the host again for it.
  static bool SettledByHost(EUpdate update) { return update == EUpdate::kRefused || update == EUpdate::kLateAnswer; }

  // Room for nParams parameters, nothing waiting, the host's values at 0 (may throw).
  void Reset(int nParams);
  int Size() const { return static_cast<int>(mSlots.size()); }

  // Stores `value` in `param` (parameter index paramIdx) stepped and clamped, and records it as
  // a request. True when a request is to go to the host: always with `always`, else only when
  // the host neither holds the value nor is waiting to be asked for it (a refused request is
  // not waiting: its value is asked for again). A NaN value, or an index outside the table,
  // changes nothing (false).
  bool Set(int paramIdx, IParam& param, double value, bool always);

  // The newest request not yet sent of a parameter from paramIdx on: marks it sent and gives
  // its parameter and normalised value. False when no parameter from there has one. With
  // `settledOnly`, only a request made before the last call of EndRound counts: one that has
  // waited a whole round (the host's idle period) for an update that would make it needless.
  bool TakeUnsent(int& paramIdx, double& normalized, bool settledOnly = false);
  // Ends a round: what waits from now on has waited through it.
  void EndRound();
  // After EndRound: when the oldest request of parameter paramIdx still waiting has passed its
  // deadline, the host has refused it: every waiting request of the parameter is refused (those
  // sent remembered, one never sent dropped) and the parameter takes the host's last value.
  // kRefused when that moved the value, else kSameValue (also for an index outside the table).
  EUpdate RefuseOverdue(int paramIdx, IParam& param);
  // Requests not yet sent are dropped (the host has gone; its next initialisation publishes the
  // parameters' values instead). Those sent may still be answered.
  void DropUnsent();

  // A host update of parameter paramIdx (its normalised value, already clamped to 0..1): classified
  // by the rule above; for kNewValue, kRefused and kLateAnswer the parameter holds the host's value
  // (shaped, stepped, clamped). An index outside the table is a change of the host's own that
  // stores nothing (kSameValue).
  EUpdate FromHost(int paramIdx, IParam& param, double normalized);

  // The host's value of a parameter as the binding publishes it (at initialisation).
  void Publish(int paramIdx, double normalized);

private:
  // Where a request stands. Those remembered come first in a slot, oldest first, then those
  // still waiting.
  enum class EState : unsigned char
  {
    kWaiting, // sent, or to be sent, and not answered yet
    kRefused, // not answered by its deadline: an answer may still come
    kPassed,  // the host answered a newer request first: an answer of this one is stale
  };
  struct Request
  {
    double normalized = 0.0;
    bool sent = false;
    EState state = EState::kWaiting;
    unsigned round = 0;     // the round it was made in
    unsigned sentRound = 0; // the round it was sent in
  };
  // One parameter's requests, oldest first, in a ring: those remembered for the answers that may
  // still come (refused, passed over), then those waiting, of which only the newest may be unsent.
  struct Slot
  {
    std::array<Request, kMaxWaiting> ring{};
    int first = 0;
    int count = 0;
    int remembered = 0; // the oldest `remembered` of the ring are refused or passed over
    int forgotten = 0;  // waiting requests older than those kept, still unanswered
    double host = 0.0;  // the host's last value
    unsigned deadline = kRoundsToAnswer;
    Request& At(int k) { return ring[static_cast<size_t>((first + k) % kMaxWaiting)]; }
    Request& Newest() { return At(count - 1); }
    int Waiting() const { return count - remembered; }
    bool NewestUnsent() { return Waiting() > 0 && !Newest().sent; }
    bool SentWaiting() { return Waiting() > (NewestUnsent() ? 1 : 0); }
    void DropOldest(int n);
    void Push(const Request& request);
    // Request k is answered: it goes, and every older one is passed over.
    void Answer(int k);
    void ForgetAll();
  };

  static bool Same(double a, double b);
  // The request the host's value answers: the oldest waiting one equal to it, or refused one
  // within kLateAnswerDistance; failing those, the oldest passed over equal to it. -1 when none.
  static int Answered(Slot& slot, double normalized);
  // The deadline after an answer to `request` in round mRound (lock held).
  void LearnLateness(Slot& slot, const Request& request) const;
  // The parameter takes the host's value: kSameValue when that leaves the value as it was,
  // else `moved` (lock held).
  static EUpdate TakeHostValue(IParam& param, double normalized, EUpdate moved);
  bool Valid(int paramIdx) const { return paramIdx >= 0 && paramIdx < Size(); }

  mutable std::mutex mLock;
  std::vector<Slot> mSlots;
  unsigned mRound = 0;
};

} // namespace plug
