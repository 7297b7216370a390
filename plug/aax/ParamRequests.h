#pragma once
// What the plug-in has asked the host to set, parameter by parameter, and what the host last
// delivered: the one place where the host's answer to a request is told apart from a change of
// the host's own. The binding keeps one for its parameters; every value the plug-in side sets
// (an editor control, a reaction, a restore, a recall, the editor's own actions) goes in here,
// and every host update of a parameter is classified here.
//
// The rule, for each parameter. A host answers one parameter's requests in the order they were
// asked: at once or late, rounded, coalesced (of the requests it holds only the newest answered)
// or not at all, but never a later request before an earlier one.
// - A value the plug-in side sets is stored in the parameter and recorded as a request in the
//   same step, under one lock, so that the parameter's value and its newest request never
//   disagree, whichever threads set it at once. The request then goes to the host (at once, or
//   with the next TellHost pass of the binding). A value set for the host to take whatever it
//   holds (SetAndAsk: an editor control's, a restore's) is always a request. A value the
//   plug-in sets by itself (Set) is one unless the host is being asked for it already, or holds
//   it while no refused request of the parameter is remembered: a refused request's late answer
//   may still come, and the request set after it is what sets that answer aside.
// - Answers match within the host's precision: an update within kAnswerDistance of a waiting or
//   refused request answers the oldest such request (an exact answer); failing that, one within
//   kLateAnswerDistance of a refused request answers the oldest such (a rounded late answer).
//   Every request before the one answered is done with: the host took them in turn and said
//   nothing of them.
//   - An answer to the newest waiting request: the parameter holds its value already and has
//     reacted to it, or chosen not to; nothing is stored, no reaction runs (kAnswer).
//   - An answer to a request a newer one replaced, waiting or late, is set aside (kReplacedAnswer):
//     it changes nothing, and the newer request's answer is still to come.
// - An update of another value while a request waits is a refusal (kRefused): the host kept
//   its own value (automation in Read mode snapping the control back, say), or changed it
//   itself meanwhile. Either way the host's value wins: every request is done with, and the
//   parameter takes the host's value.
// - A request the host has not answered by its deadline counts as refused as well
//   (RefuseOverdue): the parameter takes the last value the host delivered for it. The deadline
//   is the end of the first whole idle round after the request was sent (the second EndRound
//   after it went), or later for a host seen to answer late (below). A request never sent is
//   dropped then; those sent are remembered as refused, for their answers may still come.
// - A late answer is an answer (kLateAnswer when nothing newer waits): the parameter takes the
//   host's value at once, in the host's order.
// - A refusal by silence is provisional. It moved the parameter from the value it held to the
//   host's, and what the plug-in keeps in memory of that value (the link of two gains) followed.
//   An exact answer to a request so refused, or to a newer one, shows that the host took the
//   request after all: the update reports how far those refusals moved the parameter
//   (Update::undone), each refusal once, so that the memory goes back to where the answer in time
//   would have left it, and whatever follows from it is asked for (the binding's
//   HandleRefusalUndone). A rounded late answer re-bases instead: the parameter and its memories
//   take the host's value and nothing is asked (HandleRefusedParamChange), as for a refusal.
//   What a refusal moved is forgotten, final, when the plug-in sets its memories of the
//   parameter afresh (SettleRefusals), when the host sends a value of its own, or when the ring
//   drops it.
// - Refused requests are remembered until the host sends a value that answers none of the
//   remembered or waiting requests (a refusal, or kNewValue below), until a newer request is
//   answered, or until the ring is full: the oldest go first.
// - An update while nothing waits, and that answers no refused request, is the host's own change
//   (kNewValue), whatever was asked before; it counts as a change only when it moves the value
//   (kSameValue otherwise). So the host's own change always holds.
// So once the deadline of the plug-in's last request has passed, the parameter holds the last
// value the host delivered (or published), whether the host answered, coalesced, ignored its
// requests or answered with another value; until then it holds its newest request, or the
// host's value after a refusal. An answer that comes after the deadline moves the parameter
// once more, to the value it answers.
//
// The deadline follows the host. Each answer to a request that was sent sets the parameter's
// deadline to the rounds that answer took plus one (at least kRoundsToAnswer, at most
// kMaxRoundsToAnswer), so that once a host's late answer has been recognised, the next requests
// of that parameter wait for their answers rather than jump back to the host's old value while
// the user's hand is still on the control. A refusal by silence puts the deadline back to its
// base, so a host that refuses in silence still wins within kRoundsToAnswer rounds of the
// request after it. For a host that answers every request exactly, in order, no end state
// depends on the deadline, since every refusal by silence is undone by the answer that comes
// after it: only how long the host's old value shows meanwhile.
//
// No host can loop through this. Every request is answered, set aside, refused or dropped, each
// once. A refusal, and a rounded late answer, ask nothing of the parameter they settle (the
// binding runs the refusal's reaction for them). An exact answer undoes each refusal before it
// once, and what that asks follows the host's own moves made while the refusal stood: once the
// host stops moving, an undo brings the memory to the value answered, which the host holds. So
// the requests stay bounded by the host's own moves, and the exchange dies out once fewer than
// kMaxWaiting wait.
//
// The cases the rule decides, each with the host model above:
// - Two moves of a linked gain's partner answered late: Input goes to +3 dB, Output is asked for
//   -3 dB, refused for lateness (Output back at 0, the link re-based on +3/0); Input goes to +5,
//   Output is asked for -2. The late -3 undoes the refusal's move from -3 to 0: Output is asked
//   for -5. Had the user's drag set Input meanwhile, the link's move of Output would carry the
//   refusal of Input's request, and the undo would go to Output all the same.
// - A memory kept by a reaction (an A/B row, a tilt area): a click whose requests were refused
//   for lateness, then a click back to the host's values. The second click's values are requests,
//   although the host holds them, so the first click's late answers are set aside behind them
//   and no reaction stores them. Should those requests be refused too before the late answers
//   come, the answers of the second click come after the first's, in order, and put the values
//   and the memories back.
// - A coalescing host: the plug-in asks 1, then 0; the host answers 0 only. Both requests are
//   done with. The host's later change to 1 is its own, and holds.
// - A host that keeps 32-bit floats answers each request within kAnswerDistance: an answer.
// - A host that truncates to its grid answers late, further from the request than its
//   precision: the parameter takes the grid's value, the link re-bases on it, nothing is asked.
// - Out of order: no host answers a parameter's requests out of order. Were one to answer an
//   older request after a newer one, the older answer would match nothing remembered and be taken
//   for the host's own change: the host's value wins.
//
// The one case the rule cannot tell apart: a host refuses a request in silence, and later plays
// as its own change a value within kLateAnswerDistance of it while it is still remembered. It is
// taken for the late answer: the parameter takes the host's value and host and instance agree.
// Within kAnswerDistance, the refusal is undone as for an answer: for a linked gain, the link's
// memory goes back to before the refusal, which may ask the host once for the value that follows
// from it; a host that refuses that keeps its own value.
// Further off, the plug-in reacts as to a refusal (the link re-bases on the pair the instance
// holds rather than moving the other gain), for that one value only.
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
// trip moves a value by rounding), except that an update answers a request within
// kAnswerDistance. So a value the plug-in sets is asked for unless the host holds it exactly,
// and the host always learns the value the instance holds. Nothing here allocates after Reset, and the lock is never
// held across a call out of this class, so a host may answer inside the request on the same
// thread.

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
  // A host's precision: an update this close to a request (normalised) answers it exactly. A host
  // that keeps 32-bit floats answers within about 1e-8; 128 steps are 7.8e-3 apart.
  static constexpr double kAnswerDistance = 1e-6;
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
    kReplacedAnswer, // the answer to a request a newer one replaced: set aside, nothing changed
    kSameValue,      // the host's value is the one the parameter holds: nothing changed
    kNewValue,       // the host's own change: the parameter took the host's value
    kRefused,        // the host refused a waiting request: the parameter took the host's value
    kLateAnswer,     // the answer to a request refused for lateness: the parameter took it
  };
  // Whether the parameter took the host's value and reacts as to the host's refusal of its
  // request (kRefused, kLateAnswer): no reaction may ask the host again for it.
  static bool SettledByHost(EUpdate update) { return update == EUpdate::kRefused || update == EUpdate::kLateAnswer; }
  // Whether the parameter took the host's value.
  static bool Moved(EUpdate update) { return update == EUpdate::kNewValue || SettledByHost(update); }

  // A host update, or a refusal by silence, as the rule above classifies it.
  struct Update
  {
    EUpdate kind = EUpdate::kSameValue;
    // An exact answer to a request refused for lateness, or to one newer: the refusals it shows
    // provisional are undone, and `undone` is how far they moved the parameter (its own value,
    // held minus taken, summed; may be 0).
    bool undoes = false;
    double undone = 0.0;
  };

  // Room for nParams parameters, nothing waiting, the host's values at 0 (may throw).
  void Reset(int nParams);
  int Size() const { return static_cast<int>(mSlots.size()); }

  // Store `value` in `param` (parameter index paramIdx) stepped and clamped, and record it as a
  // request; true when a request is to go to the host. A NaN value, or an index outside the
  // table, changes nothing (false).
  // - SetAndAsk: a value for the host to take whatever it holds; always a request.
  // - Set: a value the plug-in sets by itself; a request unless the host is being asked for it
  //   already, or holds it while no refused request is remembered.
  bool SetAndAsk(int paramIdx, IParam& param, double value);
  bool Set(int paramIdx, IParam& param, double value);
  // What refusals for lateness moved the parameter is forgotten: the plug-in has set its
  // memories of the parameter afresh, and a late answer must not move them back.
  void SettleRefusals(int paramIdx);

  // The newest request not yet sent of a parameter from paramIdx on: marks it sent and gives
  // its parameter and normalised value. False when no parameter from there has one.
  // - TakeUnsent: any such request.
  // - TakeSettled: only a request made before the last call of EndRound, one that has waited a
  //   whole round (the host's idle period) for an update that would make it needless.
  bool TakeUnsent(int& paramIdx, double& normalized);
  bool TakeSettled(int& paramIdx, double& normalized);
  // Ends a round: what waits from now on has waited through it.
  void EndRound();
  // After EndRound: when the oldest request of parameter paramIdx still waiting has passed its
  // deadline, the host has refused it: every waiting request of the parameter is refused (those
  // sent remembered, one never sent dropped) and the parameter takes the host's last value.
  // kRefused when that moved the value, else kSameValue (also for an index outside the table).
  Update RefuseOverdue(int paramIdx, IParam& param);
  // Requests not yet sent are dropped (the host has gone; its next initialisation publishes the
  // parameters' values instead). Those sent may still be answered.
  void DropUnsent();

  // A host update of parameter paramIdx (its normalised value, already clamped to 0..1): classified
  // by the rule above; for kNewValue, kRefused and kLateAnswer the parameter holds the host's value
  // (shaped, stepped, clamped). An index outside the table is a change of the host's own that
  // stores nothing (kSameValue).
  Update FromHost(int paramIdx, IParam& param, double normalized);

  // The host's value of a parameter as the binding publishes it (at initialisation).
  void Publish(int paramIdx, double normalized);

private:
  // Where a request stands. Those refused come first in a slot, oldest first, then those still
  // waiting.
  enum class EState : unsigned char
  {
    kWaiting, // sent, or to be sent, and not answered yet
    kRefused, // not answered by its deadline: an answer may still come
  };
  struct Request
  {
    double normalized = 0.0;
    bool sent = false;
    EState state = EState::kWaiting;
    unsigned round = 0;     // the round it was made in
    unsigned sentRound = 0; // the round it was sent in
    // On the oldest request of those one refusal by silence refused: how far that refusal moved
    // the parameter (held minus taken), until an exact answer undoes it or it is forgotten.
    double moved = 0.0;
  };
  // One parameter's requests, oldest first, in a ring: those refused, remembered for the answers
  // that may still come, then those waiting, of which only the newest may be unsent.
  struct Slot
  {
    std::array<Request, kMaxWaiting> ring{};
    int first = 0;
    int count = 0;
    int remembered = 0; // the oldest `remembered` of the ring are refused
    int forgotten = 0;  // waiting requests older than those kept, still unanswered
    double host = 0.0;  // the host's last value
    unsigned deadline = kRoundsToAnswer;
    Request& At(int k) { return ring[static_cast<size_t>((first + k) % kMaxWaiting)]; }
    const Request& At(int k) const { return ring[static_cast<size_t>((first + k) % kMaxWaiting)]; }
    Request& Newest() { return At(count - 1); }
    int Waiting() const { return count - remembered; }
    bool NewestUnsent() { return Waiting() > 0 && !Newest().sent; }
    void DropOldest(int n);
    void Push(const Request& request);
    // Request k is answered: it goes with every older one. Gives what the refusals among them
    // moved the parameter, and whether there were any.
    bool Answer(int k, double& moved);
    void ForgetAll();
    void ForgetMoves();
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
  // The request the host's value answers: the oldest within kAnswerDistance of it, waiting or
  // refused; failing that, the oldest refused within kLateAnswerDistance. -1 when none.
  static int Answered(const Slot& slot, double normalized);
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
