/*
 * Turns a run's input into text lines and back, and connects both directions to a running engine.
 * InputRecorder hooks the input queue's tap and writes a line for an event as it is queued,
 * stamped with the frame that will apply it; Recording::load and parse read such a file into a
 * checked Recording; InputPlayer hands its entries back to the engine as their frames come up. The
 * writer (recordingLine) and the readers (readSetupLine, readEvent) share the key names and
 * kWords, and must change together for a file to read back. Recorder and player leave callbacks
 * holding their own address in the engine, so the engine must outlive them both.
 */
#include "engine/io/input_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/settings.h"

namespace engine {
namespace {

using Type = InputEvent::Type;
using Kind = Recording::Entry::Kind;

// Nine significant digits bring a float back to the same value. A double is rounded to them: a
// frame step of 1.0 / 60 is written as 0.0166666667.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Indexed by the value of Key, so the names must stand in the order of the enum. The assertion
// below checks only how many there are: two swapped names would still build, and recordings would
// name the wrong keys.
constexpr const char* kKeyNames[] = {"back", "home", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                     "space", "plus", "minus", "left", "right", "up", "down", "tab", "return",
                                     "pageup", "pagedown", "b", "e", "m", "p", "s", "g", "erase", "undo", "redo"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count), "a name for every key");

// No bounds check: k must be a real key, since Key::Count would read past the table.
const char* keyName(Key k) { return kKeyNames[static_cast<std::size_t>(k)]; }

std::optional<Key> keyFromName(std::string_view n) {
  for (std::size_t i = 0; i < std::size(kKeyNames); ++i)
    if (n == kKeyNames[i]) return static_cast<Key>(i);
  return std::nullopt;
}

// An event whose line is a word, one argument, then X and Y. With hasId the argument is a
// whole-number id, otherwise it is the wheel's steps. Keys, text, pan and controllers have other
// shapes and are handled apart.
struct Word {
  const char* name;
  Type type;
  bool hasId;
};
// Used for writing and for reading, so a new event of this shape needs just a row here, and its
// name in readEvent's message.
constexpr Word kWords[] = {{"down", Type::PointerDown, true}, {"move", Type::PointerMove, true},
                           {"up", Type::PointerUp, true},     {"fdown", Type::FingerDown, true},
                           {"fmove", Type::FingerMove, true}, {"fup", Type::FingerUp, true},
                           {"wheel", Type::Wheel, false}};

// The words are views into `line` and hold only as long as its text does. '\r' counts as a blank,
// so a file with CRLF line ends reads the same.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    // After trailing blanks both indexes stand at the end of the line; without this test an empty
    // word would be added, and parse looks at w[0][0] unchecked.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

template <class T>
bool parseNumber(std::string_view s, T& out) {
  // from_chars skips no blanks and takes no leading '+', and for an unsigned type no '-'. It stops
  // at the first character that does not fit, so the end is compared too: "12x" is refused, though
  // `out` then already holds 12.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Typed text on one word of a line: spaces, '%', '#' and control bytes as %XX; the rest (UTF-8 too)
// as it is.
std::string escapeText(std::string_view t) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: where char is signed, UTF-8 bytes would be negative and pass for
  // control bytes. A space, 0x20, gives "%20": the high half 2, then the low half 0.
  for (unsigned char c : t) {
    if (c <= 0x20 || c == 0x7f || c == '%' || c == '#') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The most typed text one event holds: an input method gives a few characters at a time.
constexpr std::size_t kMaxTextBytes = 256;

// Empty when `s` reads as typed text (into `out`); otherwise what is wrong with it.
std::string unescapeText(std::string_view s, std::string& out) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the word: "%20" passes with 0 + 2 < 3, while "%2" gives -1 and
    // is refused. Lower-case digits are read too, though escapeText writes capitals.
    const int a = i + 2 < s.size() ? hex(s[i + 1]) : -1, b = i + 2 < s.size() ? hex(s[i + 2]) : -1;
    if (a < 0 || b < 0) return "text CHARACTERS (%XX for a space, % or control byte)";
    out += static_cast<char>(a * 16 + b);
    i += 2;
  }
  // The limit counts decoded bytes, so 256 spaces pass although they take 768 characters in the
  // file.
  if (out.size() > kMaxTextBytes)
    return "text of at most " + std::to_string(kMaxTextBytes) + " bytes, not " + std::to_string(out.size());
  return out.empty() ? "text CHARACTERS (%XX for a space, % or control byte)" : "";
}

bool parseFloat(std::string_view s, float& out) {
  double d = 0;
  // from_chars also reads "nan" and "inf". Asking whether the value is not inside the range,
  // rather than whether it is outside, refuses NaN as well, for which every comparison is false.
  if (!parseNumber(s, d) || !(d > -1e7 && d < 1e7)) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

std::string recordingLine(const Recording::Entry& e) {
  // The kind is looked at before the event, because a Pause or Focus entry carries only a default
  // event.
  if (e.kind == Kind::Pause) return std::string("pause ") + (e.on ? "1" : "0");
  if (e.kind == Kind::Focus) return std::string("focus ") + (e.on ? "1" : "0");
  const InputEvent& ev = e.event;
  if (ev.type == Type::KeyDown)
    return std::string(ev.held ? "press " : "key ") + keyName(ev.key) + (ev.shift ? " shift" : "");
  if (ev.type == Type::KeyUp) return std::string("release ") + keyName(ev.key);
  if (ev.type == Type::Pan) return "pan " + number(ev.position.x) + ' ' + number(ev.position.y);
  if (ev.type == Type::Controllers) return "controllers " + std::to_string(ev.id);
  if (ev.type == Type::Text) return "text " + escapeText(ev.text);
  for (const auto& w : kWords) {
    if (w.type != ev.type) continue;
    std::string s = w.name;
    s += ' ';
    s += w.hasId ? std::to_string(ev.id) : number(ev.wheel);
    s += ' ' + number(ev.position.x) + ' ' + number(ev.position.y);
    return s;
  }
  // Reached by a type with no case above and no row in kWords. A new type needs its form here and
  // in readEvent, which does not know this word.
  return "?";
}

namespace {

using Words = std::vector<std::string_view>;

// Said for the end line and for event lines alike; the limit comes to 5184000 frames.
std::string frameLimit() {
  return "a frame of at most " + std::to_string(Recording::kMaxFrames) + " (a day at 60 frames a second)";
}

// A line that sets up the run (seed, frame-seconds, scene, screen, set, end) read into r: "" when
// it reads, else what was expected there; nullopt when the line is none of these.
std::optional<std::string> readSetupLine(Recording& r, const Words& w, std::string_view line, bool& sawEnd) {
  // parse tries this on each line between the header and the end line, so setup lines may also
  // stand among events. A repeated seed or scene replaces the earlier one, while repeated set
  // lines are all kept in order.
  if (w[0] == "seed") {
    if (w.size() != 2 || !parseNumber(w[1], r.seed)) return "seed N";
  } else if (w[0] == "frame-seconds") {
    if (w.size() != 2 || !parseNumber(w[1], r.frameSeconds) || !(r.frameSeconds > 0 && r.frameSeconds <= 1))
      return "frame-seconds S (0 < S <= 1)";
  } else if (w[0] == "scene") {
    if (w.size() != 2) return "scene NAME";
    r.scene = std::string(w[1]);
  } else if (w[0] == "screen") {
    std::uint64_t width = 0;
    if (w.size() != 2 || !parseNumber(w[1], width) || width < 1 || width > 16 * 1280) return "screen WIDTH (1 to 20480)";
    r.screenWidth = static_cast<int>(width);
  } else if (w[0] == "set") {
    // Works on the raw line, since a value may contain blanks and further '=' signs. For "set a =
    // b c" the key is "a" and the value " b c": the first '=' divides them, a leading blank stays,
    // trailing spaces and '\r' go.
    const auto rest = line.substr(line.find("set") + 3);
    const auto eq = rest.find('=');
    const auto key = eq == std::string_view::npos ? Words{} : split(rest.substr(0, eq));
    if (key.size() != 1) return "set KEY=VALUE";
    std::string value(rest.substr(eq + 1));
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    r.settings.emplace_back(std::string(key[0]), value);
  } else if (w[0] == "end") {
    if (w.size() != 2 || !parseNumber(w[1], r.endFrame)) return "end N";
    if (r.endFrame > Recording::kMaxFrames) return frameLimit();
    sawEnd = true;
  } else {
    // Not a setup word: parse then takes the line for an event, so a misspelt one is reported as a
    // missing frame number.
    return std::nullopt;
  }
  return "";
}

// The event of an event line (its words after the frame number) into e: "" or what was expected.
std::string readEvent(const Words& w, Recording::Entry& e) {
  // w[1] exists because readEventLine has checked the number of words.
  const std::string_view what = w[1];
  if (what == "pause" || what == "focus") {
    if (w.size() != 3 || (w[2] != "0" && w[2] != "1")) return std::string(what) + " 0|1";
    e.kind = what == "pause" ? Kind::Pause : Kind::Focus;
    e.on = w[2] == "1";
  } else if (what == "key" || what == "press" || what == "release") {
    const bool up = what == "release";
    // "shift" is taken only as the fourth word of key or press. Any other fourth word, or one
    // after release, leaves k empty and the line is refused.
    const bool shifted = !up && w.size() == 4 && w[3] == "shift";
    auto k = w.size() == 3 || shifted ? keyFromName(w[2]) : std::nullopt;
    if (!k) return std::string(what) + " KEY" + (up ? "" : " [shift]") + " (back, home, 0-9, space, plus, minus, left, right, up, down, tab, return, pageup, pagedown, b, e, m, p, s, erase)";
    e.event.type = up ? Type::KeyUp : Type::KeyDown;
    e.event.key = *k;
    e.event.shift = shifted;
    e.event.held = what == "press";
  } else if (what == "pan") {
    if (w.size() != 4 || !parseFloat(w[2], e.event.position.x) || !parseFloat(w[3], e.event.position.y))
      return "pan X Y";
    e.event.type = Type::Pan;
  } else if (what == "text") {
    std::string typed;
    if (w.size() != 3) return "text CHARACTERS (%XX for a space, % or control byte)";
    if (std::string problem = unescapeText(w[2], typed); !problem.empty()) return problem;
    e.event.type = Type::Text;
    e.event.text = std::move(typed);
  } else if (what == "controllers") {
    if (w.size() != 3 || !parseNumber(w[2], e.event.id) || e.event.id < 0 || e.event.id > 16)
      return "controllers N (0 to 16)";
    e.event.type = Type::Controllers;
  } else {
    const Word* word = nullptr;
    for (const auto& cand : kWords)
      if (what == cand.name) word = &cand;
    if (!word) return "an event: down, move, up, fdown, fmove, fup, wheel, key, press, release, pan, controllers, pause or focus";
    e.event.type = word->type;
    // The word count is tested first, and && stops there on a short line, so w[2] to w[4] are
    // never read past the end.
    bool ok = w.size() == 5 && parseFloat(w[3], e.event.position.x) && parseFloat(w[4], e.event.position.y);
    ok = ok && (word->hasId ? parseNumber(w[2], e.event.id) && e.event.id >= 0 && e.event.id < 64
                            : parseFloat(w[2], e.event.wheel));
    if (!ok) return std::string(what) + (word->hasId ? " ID X Y" : " STEPS X Y");
  }
  return "";
}

// An event line ("FRAME EVENT ...") into e, after the entries read so far: "" or what was expected.
std::string readEventLine(const Recording& r, const Words& w, Recording::Entry& e) {
  if (!parseNumber(w[0], e.frame) || e.frame == 0) return "a frame number, 1 or more";
  if (e.frame > Recording::kMaxFrames) return frameLimit();
  // Equal frames are allowed, as several events may fall in one frame. A step back is refused
  // because InputPlayer walks the entries once, forwards.
  if (!r.entries.empty() && e.frame < r.entries.back().frame) return "frames in order";
  if (w.size() < 2) return "an event after the frame number";
  return readEvent(w, e);
}

}  // namespace

std::optional<Recording> Recording::parse(std::string_view text, std::string& error) {
  Recording r;
  int lineNo = 0;
  bool sawHeader = false, sawEnd = false;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    start = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    // Returns nullopt itself, so that a caller can set the error and leave parse in one statement.
    auto fail = [&](const std::string& expected) {
      error = "line " + std::to_string(lineNo) + ": expected " + expected;
      return std::nullopt;
    };
    auto w = split(line);
    // Skipped lines have already been counted, so the number in an error matches a text editor's.
    // Comments may stand before the header and after the end line.
    if (w.empty() || w[0][0] == '#') continue;
    if (!sawHeader) {
      if (w.size() != 2 || w[0] != "tessera-input" || w[1] != "1") return fail("'tessera-input 1' (a recording)");
      sawHeader = true;
      continue;
    }
    if (sawEnd) return fail("nothing after the end line");
    // The test asks whether it was a setup line at all; whether that line was good is the next
    // question.
    if (auto setup = readSetupLine(r, w, line, sawEnd)) {
      if (!setup->empty()) return fail(*setup);
      continue;
    }
    Entry e;
    if (std::string expected = readEventLine(r, w, e); !expected.empty()) return fail(expected);
    r.entries.push_back(e);
  }
  if (!sawHeader) {
    error = "an empty file, not a recording";
    return std::nullopt;
  }
  // A run killed before its end line still replays: to its last event.
  if (!sawEnd) r.endFrame = r.entries.empty() ? 0 : r.entries.back().frame;
  // Can fail only with a written end line, for example "end 10" after an event at frame 12.
  if (!r.entries.empty() && r.endFrame < r.entries.back().frame) {
    error = "the end line comes before the last event's frame";
    return std::nullopt;
  }
  return r;
}

std::optional<Recording> Recording::load(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(st)) {
    error = "a folder, not a recording";
    return std::nullopt;
  }
  // A missing path is let through, and the open below then reports it. Other kinds are refused
  // before opening, as opening a pipe can wait for a writer.
  if (st.type() != std::filesystem::file_type::not_found && !std::filesystem::is_regular_file(st)) {
    error = "not a regular file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  constexpr std::size_t kMaxBytes = 64u << 20;
  std::string text;
  char chunk[1 << 16];
  // The last, shorter chunk makes read fail but still counts its bytes, so gcount decides. The
  // loop stops once the limit is passed, holding at most one chunk more than 64 MiB.
  while (text.size() <= kMaxBytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxBytes) {
    error = "too large for a recording";
    return std::nullopt;
  }
  return parse(text, error);
}

// The inverse of parse. Setting values go out unescaped, so they must hold no newline.
std::string Recording::text() const {
  std::string s = "tessera-input 1\nseed " + std::to_string(seed) + "\nframe-seconds " + number(frameSeconds) + "\n";
  if (scene) s += "scene " + *scene + "\n";
  if (screenWidth) s += "screen " + std::to_string(*screenWidth) + "\n";
  for (const auto& [k, v] : settings) s += "set " + k + "=" + v + "\n";
  for (const auto& e : entries) s += std::to_string(e.frame) + " " + recordingLine(e) + "\n";
  s += "end " + std::to_string(endFrame) + "\n";
  return s;
}

std::unique_ptr<InputRecorder> InputRecorder::start(Engine& engine, const std::filesystem::path& path,
                                                    const Header& header, std::string& error) {
  std::unique_ptr<InputRecorder> r(new InputRecorder(engine));
  r->out_.open(path, std::ios::trunc);
  if (!r->out_) {
    error = "cannot be written";
    return nullptr;
  }
  Recording head;
  head.seed = header.seed;
  head.frameSeconds = header.frameSeconds;
  head.scene = header.scene;
  head.screenWidth = header.screenWidth;
  for (const auto& [k, v] : Settings::all()) {
    const auto* info = findSettingKey(k);
    if (info && info->kind == SettingKind::Secret) continue;
    // A newline in the value would begin a line of its own and spoil the file, so such a setting
    // is left out.
    if (v.find('\n') == std::string::npos) head.settings.emplace_back(k, v);
  }
  std::string text = head.text();
  // text() finishes with "end 0" here, so the last "end " is that line even if a setting's value
  // contains the same letters.
  text.resize(text.rfind("end "));  // the end line comes when the run ends
  r->out_ << text << std::flush;
  InputTap& tap = engine.inputQueue().tap;
  InputRecorder* self = r.get();
  // The zero frame is a filler: write() ignores it and stamps its own. The hooks are assigned, not
  // added, so the engine serves one recorder at a time.
  tap.pushed = [self](const InputEvent& ev) { self->write({0, Kind::Input, ev, false}); };
  tap.lifecycle = [self](bool pause, bool on) { self->write({0, pause ? Kind::Pause : Kind::Focus, {}, on}); };
  return r;
}

void InputRecorder::write(const Recording::Entry& e) {
  // Queued now, applied by the next frame.
  lastFrame_ = engine_.frameCount() + 1;
  out_ << lastFrame_ << ' ' << recordingLine(e) << '\n' << std::flush;
}

// The hooks go first, so that no later event calls into a recorder that is gone.
InputRecorder::~InputRecorder() {
  InputTap& tap = engine_.inputQueue().tap;
  tap.pushed = nullptr;
  tap.lifecycle = nullptr;
  // An event queued after the last frame is stamped one beyond it. With 600 frames run and an
  // event stamped 601, "end 601" is written; "end 600" would make parse refuse the file.
  out_ << "end " << std::max<std::uint64_t>(engine_.frameCount(), lastFrame_) << '\n' << std::flush;
}

InputPlayer::InputPlayer(Engine& engine, Recording recording) : engine_(engine), recording_(std::move(recording)) {
  engine_.inputQueue().tap.beforeApply = [this] { beforeApply(); };
  // A window that would sleep for want of input must keep running frames while events are due.
  poller_ = engine_.addFramePoller([] {}, [this] { return !finished(); });
}

// Both callbacks hold this object's address, so both must be withdrawn before it goes.
InputPlayer::~InputPlayer() {
  engine_.inputQueue().tap.beforeApply = nullptr;
  engine_.removeFramePoller(poller_);
}

void InputPlayer::beforeApply() {
  const std::uint64_t frame = engine_.frameCount();
  // Where the replay is, for a reader of the log (and the crash soak, which kills it mid-run).
  if (frame % 30 == 0) log("replay: frame " + std::to_string(frame));
  auto& entries = recording_.entries;
  // With <= rather than ==, an entry whose frame has already passed is still delivered, late but
  // in order.
  while (next_ < entries.size() && entries[next_].frame <= frame) {
    // Moving next_ on before delivery means finished() is already true while the last entry is
    // handled. It speaks of entries only, not of endFrame.
    const auto& e = entries[next_++];
    switch (e.kind) {
      case Kind::Input: engine_.inputQueue().push(e.event); break;
      // Pause and focus go straight to the engine, not through the queue, just as the recorder
      // hears of them by a hook of their own.
      case Kind::Pause: engine_.sendApplicationPause(e.on); break;
      case Kind::Focus: engine_.sendApplicationFocus(e.on); break;
    }
  }
}

}  // namespace engine
