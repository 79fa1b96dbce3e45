/*
 * Packs a replay into its compact file and reads it back with every value checked. Encoding lays
 * the fields out in a fixed order through Writer, then adds the header and compresses; decoding
 * checks size, magic, version and claimed body size before it unpacks, then reads the fields in
 * the same order through Reader. Inputs are stored as differences, so each change can be read only
 * after the ones before it. The digest at the end hashes values byte by byte in a fixed order.
 */
#include "core/replay_file.h"

#include <zstd.h>

#include <cstring>
#include <limits>

namespace skarm {

namespace {

// The file: "SKRP", the format version and the size of the body (both little-endian), then
// the body compressed as one zstd frame. The header stays outside the compression so another
// version is told apart before anything is unpacked.
constexpr char kMagic[4] = {'S', 'K', 'R', 'P'};
constexpr size_t kHeaderBytes = 4 + 2 + 4;
// What a twenty-minute battle with a finger moving every tick comes to, with room over.
constexpr size_t kMaxBodyBytes = size_t{2} * 1024 * 1024;
// A limit the reader sets; the writer does not check it, so a longer text makes a file that
// decodeReplay refuses.
constexpr size_t kMaxText = 64;

class Writer {
 public:
  void byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  void varint(uint64_t v) {
    while (v >= 0x80) {
      byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    byte(static_cast<uint8_t>(v));
  }
  // Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small negative
  // differences stay one byte long. Cast directly, -1 would take ten.
  void signedVarint(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void fixed64(uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void text(std::string_view s) {
    varint(s.size());
    out_.append(s);
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// A failure sticks: reads past the end give zero and set failed_, so a caller can read several
// values in a row and test once, before it relies on them.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool failed() const { return failed_; }
  bool atEnd() const { return pos_ == in_.size(); }
  uint8_t byte() {
    if (pos_ >= in_.size()) {
      failed_ = true;
      return 0;
    }
    return static_cast<uint8_t>(in_[pos_++]);
  }
  uint64_t varint() {
    uint64_t v = 0;
    // The shift runs from 0 to 63, which is ten bytes, enough for 64 bits; a tenth byte that still
    // asks for more is a failure.
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = byte();
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    failed_ = true;
    return 0;
  }
  int64_t signedVarint() {
    const uint64_t v = varint();
    // Undoes the sign folding: 3 gives 1 ^ -1, which is -2.
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
  }
  // A value kept as a difference from one of 32 bits: a difference that no such value can take
  // reads as out of range, where adding it would overflow.
  int64_t offsetFrom(int32_t base) {
    const int64_t delta = signedVarint();
    constexpr int64_t kFar = int64_t{1} << 40;
    // The largest int64 fails both fitsInt32 and the axis range test, so callers need no check of
    // their own for this case.
    if (delta > kFar || delta < -kFar) return std::numeric_limits<int64_t>::max();
    return base + delta;
  }
  uint64_t fixed64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
    return v;
  }
  std::string text() {
    const uint64_t n = varint();
    // pos_ never passes the end, so the subtraction cannot wrap.
    if (n > kMaxText || n > in_.size() - pos_) {
      failed_ = true;
      return {};
    }
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  bool failed_ = false;
};

bool fitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Per change: the ticks since the previous change, which parts changed, and those parts as
// differences from the previous change, so a finger held still or moved a little costs a few
// bytes.
void writeInputs(Writer& w, const std::vector<ReplayInput>& inputs) {
  w.varint(inputs.size());
  // The first change is measured from an empty input at tick 0, just as readInputs starts, so its
  // step is its own tick number.
  const ReplayInput none;
  const ReplayInput* prev = &none;
  for (const ReplayInput& in : inputs) {
    // Ticks must rise: a repeated tick is written as a step of 0, which readInputs refuses.
    w.varint(in.tick - prev->tick);
    const bool touches = in.touches != prev->touches;
    const bool axes = in.horizontal != prev->horizontal || in.vertical != prev->vertical;
    w.byte(static_cast<uint8_t>((touches ? 1 : 0) | (axes ? 2 : 0)));
    if (touches) {
      w.varint(in.touches.size());
      for (size_t i = 0; i < in.touches.size(); ++i) {
        const ReplayTouch& t = in.touches[i];
        // A touch with no predecessor at its place is measured from zero, so its whole position is
        // written. Places are matched by index, not by finger.
        const ReplayTouch base = i < prev->touches.size() ? prev->touches[i] : ReplayTouch{};
        w.signedVarint(t.fingerId);
        w.byte(t.phase);
        // Widened first, because the difference of two 32-bit values may not fit in 32 bits. A
        // move from 400 to 404 is stored as 8, in one byte.
        w.signedVarint(int64_t(t.x) - base.x);
        w.signedVarint(int64_t(t.y) - base.y);
      }
    }
    if (axes) {
      w.signedVarint(int64_t(in.horizontal) - prev->horizontal);
      w.signedVarint(int64_t(in.vertical) - prev->vertical);
    }
    prev = &in;
  }
}

// The touches of one change, each relative to the touch at its place before.
bool readTouches(Reader& r, std::vector<ReplayTouch>& touches, std::string& error) {
  const uint64_t count = r.varint();
  if (r.failed() || count > kReplayMaxTouches) {
    error = "the replay holds more touches than a screen takes";
    return false;
  }
  // The count is checked before this allocation. The old list stays in `touches` as the base until
  // the new one is complete.
  std::vector<ReplayTouch> next(count);
  for (size_t i = 0; i < next.size(); ++i) {
    const ReplayTouch base = i < touches.size() ? touches[i] : ReplayTouch{};
    const int64_t id = r.signedVarint();
    const uint8_t phase = r.byte();
    const int64_t x = r.offsetFrom(base.x);
    const int64_t y = r.offsetFrom(base.y);
    if (!fitsInt32(id) || !fitsInt32(x) || !fitsInt32(y) || phase > 4) {
      error = "the replay holds a touch no screen can have";
      return false;
    }
    next[i] = {static_cast<int32_t>(id), phase, static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
  touches = std::move(next);
  return true;
}

bool readInputs(Reader& r, std::vector<ReplayInput>& inputs, std::string& error) {
  const uint64_t count = r.varint();
  if (r.failed() || count > kReplayMaxTicks) {
    error = "the replay's inputs are damaged";
    return false;
  }
  inputs.clear();
  // Carries the state from change to change: parts a change does not flag keep their values, and a
  // full copy is stored each time.
  ReplayInput current;
  for (uint64_t n = 0; n < count; ++n) {
    const uint64_t step = r.varint();
    // Every change comes at a later tick than the one before, within the longest battle.
    if (r.failed() || step == 0 || step > kReplayMaxTicks - current.tick) {
      error = "the replay's inputs are out of order";
      return false;
    }
    // The check above keeps current.tick within kReplayMaxTicks, so its subtraction cannot wrap
    // and this cast loses nothing.
    current.tick += static_cast<uint32_t>(step);
    const uint8_t parts = r.byte();
    // An unknown flag would mean data this reader cannot place, and everything after it would be
    // misread.
    if (parts & ~3u) {
      error = "the replay's inputs are damaged";
      return false;
    }
    if ((parts & 1) && !readTouches(r, current.touches, error)) return false;
    if (parts & 2) {
      const int64_t h = r.offsetFrom(current.horizontal);
      const int64_t v = r.offsetFrom(current.vertical);
      if (h < -kReplayAxisSteps || h > kReplayAxisSteps || v < -kReplayAxisSteps || v > kReplayAxisSteps) {
        error = "the replay holds an axis outside -1 to 1";
        return false;
      }
      current.horizontal = static_cast<int32_t>(h);
      current.vertical = static_cast<int32_t>(v);
    }
    // Zeros read past the end can pass the range checks above, so the failure is tested before the
    // change is stored.
    if (r.failed()) break;
    inputs.push_back(current);
  }
  if (r.failed()) {
    error = "the replay's inputs are cut short";
    return false;
  }
  return true;
}

}  // namespace

// The order of these writes is the format itself: decodeReplay must read the same fields in the
// same order and widths.
std::string encodeReplay(const Replay& replay) {
  Writer w;
  w.text(replay.buildId);
  w.text(replay.scene);
  w.fixed64(replay.randomState[0]);
  w.fixed64(replay.randomState[1]);
  w.varint(replay.startFrame);
  // A negative size becomes a huge unsigned number here, which decodeReplay's limit of 16384
  // refuses.
  w.varint(static_cast<uint32_t>(replay.screenWidth));
  w.varint(static_cast<uint32_t>(replay.screenHeight));
  w.text(replay.fighter);
  w.text(replay.mode);
  w.text(replay.camera3D);
  w.signedVarint(replay.trophies);
  writeInputs(w, replay.inputs);
  w.varint(replay.checkpoints.size());
  for (uint64_t c : replay.checkpoints) w.fixed64(c);
  w.byte(static_cast<uint8_t>(replay.result));
  w.signedVarint(replay.trophyChange);
  w.varint(replay.ticks);
  w.fixed64(replay.finalDigest);
  return packReplayBody(w.out());
}

std::string packReplayBody(std::string_view body, int level) {
  std::string file(kHeaderBytes + ZSTD_compressBound(body.size()), '\0');
  std::memcpy(file.data(), kMagic, 4);
  file[4] = static_cast<char>(kReplayFormatVersion & 0xff);
  file[5] = static_cast<char>(kReplayFormatVersion >> 8);
  // The body's size goes into bytes 6 to 9, lowest first: 1000 is E8 03 00 00.
  for (int i = 0; i < 4; ++i) file[6 + i] = static_cast<char>((body.size() >> (8 * i)) & 0xff);
  // With the frame's checksum a damaged byte anywhere is told, not read as other input.
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  // ZSTD_isError takes this value for an error, so a context that could not be made ends like a
  // failed compression: a file of the header alone, which decodeReplay refuses.
  size_t packed = static_cast<size_t>(-1);
  if (cctx) {
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    packed = ZSTD_compress2(cctx, file.data() + kHeaderBytes, file.size() - kHeaderBytes, body.data(), body.size());
    ZSTD_freeCCtx(cctx);
  }
  // Compressing into a buffer of the bound's size fails only when memory runs out.
  file.resize(ZSTD_isError(packed) ? kHeaderBytes : kHeaderBytes + packed);
  return file;
}

bool decodeReplay(std::string_view file, Replay& replay, std::string& error) {
  if (file.size() > kReplayMaxFileBytes) {
    error = "the replay is larger than " + std::to_string(kReplayMaxFileBytes / 1024) + " KB";
    return false;
  }
  if (file.size() < kHeaderBytes || std::memcmp(file.data(), kMagic, 4) != 0) {
    error = "this is not a replay file";
    return false;
  }
  // Through uint8_t first, since char may be signed and a byte from 0x80 up would spread ones over
  // the higher bits.
  const auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(file[i])); };
  const uint32_t version = u8(4) | u8(5) << 8;
  if (version != kReplayFormatVersion) {
    error = "the replay is of format version " + std::to_string(version) + "; this build reads version " +
            std::to_string(kReplayFormatVersion);
    return false;
  }
  const uint32_t bodySize = u8(6) | u8(7) << 8 | u8(8) << 16 | u8(9) << 24;
  // Checked before a body of this size is allocated.
  if (bodySize > kMaxBodyBytes) {
    error = "the replay claims to unpack to more than any battle needs";
    return false;
  }
  const std::string_view packed = file.substr(kHeaderBytes);
  const unsigned long long frameSize = ZSTD_getFrameContentSize(packed.data(), packed.size());
  // zstd's "unknown" and "error" answers are close to the top of 64 bits, so they can never equal
  // a 32-bit size.
  if (frameSize != bodySize) {
    error = "the replay is damaged or cut short";
    return false;
  }
  std::string body(bodySize, '\0');
  const size_t got = ZSTD_decompress(body.data(), body.size(), packed.data(), packed.size());
  if (ZSTD_isError(got) || got != bodySize) {
    error = "the replay is damaged or cut short";
    return false;
  }

  Reader r(body);
  replay = Replay{};
  replay.buildId = r.text();
  replay.scene = r.text();
  replay.randomState[0] = r.fixed64();
  replay.randomState[1] = r.fixed64();
  replay.startFrame = r.varint();
  const uint64_t width = r.varint(), height = r.varint();
  replay.fighter = r.text();
  replay.mode = r.text();
  replay.camera3D = r.text();
  const int64_t trophies = r.signedVarint();
  if (r.failed()) {
    error = "the replay's header is damaged";
    return false;
  }
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    error = "the replay's screen size is not one a device has";
    return false;
  }
  if (!fitsInt32(trophies)) {
    error = "the replay's trophy count is out of range";
    return false;
  }
  replay.screenWidth = static_cast<int32_t>(width);
  replay.screenHeight = static_cast<int32_t>(height);
  replay.trophies = static_cast<int32_t>(trophies);
  if (!readInputs(r, replay.inputs, error)) return false;
  const uint64_t checkpoints = r.varint();
  // At most 72000 / 60 = 1200 checkpoints, tested before the resize so a false count cannot claim
  // memory.
  if (r.failed() || checkpoints > kReplayMaxTicks / kReplayCheckpointTicks) {
    error = "the replay's checkpoints are damaged";
    return false;
  }
  replay.checkpoints.resize(checkpoints);
  for (uint64_t& c : replay.checkpoints) c = r.fixed64();
  const uint8_t result = r.byte();
  const int64_t change = r.signedVarint();
  const uint64_t ticks = r.varint();
  replay.finalDigest = r.fixed64();
  if (r.failed()) {
    error = "the replay's outcome is cut short";
    return false;
  }
  if (!r.atEnd()) {
    error = "the replay has bytes after its outcome";
    return false;
  }
  if (result > 2 || !fitsInt32(change) || ticks > kReplayMaxTicks) {
    error = "the replay's outcome is not one a battle can have";
    return false;
  }
  replay.result = static_cast<ReplayResult>(result);
  replay.trophyChange = static_cast<int32_t>(change);
  replay.ticks = static_cast<uint32_t>(ticks);
  // A battle of 150 ticks has two checkpoints, after 60 and 120. Ticks rise, so the last input
  // alone shows whether any lies past the end.
  if (replay.checkpoints.size() != replay.ticks / kReplayCheckpointTicks ||
      (!replay.inputs.empty() && replay.inputs.back().tick > replay.ticks)) {
    error = "the replay's checkpoints or inputs do not fit its length";
    return false;
  }
  return true;
}

// The state carries over between calls, so bytes added in pieces give the same digest as bytes
// added at once.
void Digest64::add(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h_ ^= p[i];
    h_ *= 0x100000001b3ull;
  }
}

// Splits the value lowest byte first by shifting, so the digest does not depend on the machine's
// byte order.
void Digest64::addU64(uint64_t v) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  add(b, 8);
}

void Digest64::addU32(uint32_t v) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  add(b, 4);
}

// Hashes the exact bits, so 0.0 and -0.0 give different digests although they compare equal.
void Digest64::addFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  addU32(bits);
}

// Fills from the right and keeps leading zeros: 255 gives fourteen zeros and "ff".
std::string hex64(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

}  // namespace skarm
