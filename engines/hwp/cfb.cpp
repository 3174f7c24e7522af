/*
 * Reads and writes compound files, which keep a tree of named streams in chained sectors. Reading
 * checks the header, gathers the FAT, loads the directory and the mini stream, then walks the
 * directory tree to collect streams with their paths; each stage needs the one before it, and the
 * first failure stops the run with a message. Writing turns paths into directory nodes, links
 * siblings into balanced trees, assigns sector numbers and then emits the sectors in exactly that
 * order.
 */
#include "cfb.hpp"

#include <algorithm>
#include <functional>
#include <map>

namespace norvane::engines::hwp {

namespace {

// Special values in the sector tables. kNoStream equals kFree but belongs to directory links,
// where it means no entry.
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                        kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Streams shorter than this live in 64-byte units of the mini stream. The writer uses it directly;
// the reader takes the limit from the file's header.
constexpr std::uint32_t kMiniCutoff = 4096;

// One directory record. Left and right lead to siblings, child to the root of a storage's own
// sibling tree. Type 1 is a storage, 2 a stream and 5 the root.
struct DirEntry {
  std::u16string name;
  std::uint8_t type = 0;
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint32_t start = 0;
  std::uint64_t size = 0;
};

// Holds the tables of one read. It keeps a view of the file and a reference to the caller's error
// string, so both must outlive it.
class Reader {
 public:
  Reader(ByteView file, std::string& error) : file_(file), error_(error) {}

  bool header() {
    ByteReader r(file_);
    if (file_.size() < 512 || !std::equal(kSignature, kSignature + 8, file_.begin()))
      return fail("not a compound file");
    r.seek(26);
    const std::uint16_t major = r.u16();
    r.u16();  // byte order
    const std::uint16_t shift = r.u16(), mini_shift = r.u16();
    // Version 3 goes with 512-byte sectors and version 4 with 4096-byte ones; other pairings are
    // refused.
    if ((major != 3 || shift != 9) && (major != 4 || shift != 12))
      return fail("compound file has an unknown sector size");
    // Fixes mini sectors at 64 bytes, the size stream() has written into its arithmetic.
    if (mini_shift != 6) return fail("compound file has an unknown mini sector size");
    sector_ = std::size_t{1} << shift;
    r.seek(44);
    fat_sectors_ = r.u32();
    dir_start_ = r.u32();
    r.u32();
    cutoff_ = r.u32();
    minifat_start_ = r.u32();
    r.u32();
    difat_start_ = r.u32();
    difat_count_ = r.u32();
    for (int i = 0; i < 109; ++i) difat_.push_back(r.u32());
    // Leaves out the sector that the header takes. A 1636-byte file with 512-byte sectors has
    // (1636 - 512) / 512 = 2 whole ones, and the odd 100 bytes make it 3. The min keeps the
    // subtraction from wrapping when the file is shorter than one sector.
    sector_count_ = (file_.size() - std::min(file_.size(), sector_)) / sector_;
    if (file_.size() % sector_) ++sector_count_;  // a short last sector still counts
    return r.ok() || fail("compound file header is truncated");
  }

  // Collects the FAT's sector numbers, first from the header's 109 slots and then from the DIFAT
  // chain, and joins those sectors in list order. Afterwards fat_[s] gives the sector that follows
  // s.
  bool fat() {
    if (fat_sectors_ > sector_count_) return fail("compound file FAT is larger than the file");
    std::vector<std::uint32_t> fat_list;
    for (std::uint32_t s : difat_)
      if (s != kFree && fat_list.size() < fat_sectors_) fat_list.push_back(s);
    std::uint32_t next = difat_start_;
    std::vector<bool> seen(sector_count_, false);
    for (std::uint32_t n = 0; n < difat_count_ && next != kEnd && next != kFree; ++n) {
      if (next >= sector_count_ || seen[next]) return fail("compound file DIFAT chain is broken");
      seen[next] = true;
      ByteReader r(sector_view(next));
      // The last number of a DIFAT sector links to the next one, so 512 bytes hold 127 entries and
      // not 128.
      const std::size_t per = sector_ / 4 - 1;
      for (std::size_t i = 0; i < per; ++i) {
        const std::uint32_t s = r.u32();
        if (s != kFree && fat_list.size() < fat_sectors_) fat_list.push_back(s);
      }
      next = r.u32();
    }
    for (std::uint32_t s : fat_list) {
      if (s >= sector_count_) return fail("compound file FAT sector lies outside the file");
      ByteReader r(sector_view(s));
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(r.u32());
    }
    return true;
  }

  // Follows a chain; the visited set refuses cycles and the bound refuses runaway chains.
  bool chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::size_t limit,
             std::vector<std::uint32_t>& out) {
    std::vector<bool> seen(table.size(), false);
    for (std::uint32_t s = start; s != kEnd; s = table[s]) {
      // Must come before seen[s] and table[s] are touched. Markers such as kFree also end up here,
      // as they lie past the table; kEnd is the one normal way out.
      if (s >= table.size() || s >= limit) return fail("compound file chain leaves the file");
      if (seen[s]) return fail("compound file chain runs in a cycle");
      seen[s] = true;
      out.push_back(s);
    }
    return true;
  }

  // Appends whole sectors, so the result can be longer than the data; callers that know the size
  // cut it.
  bool read_chain(std::uint32_t start, Bytes& out) {
    std::vector<std::uint32_t> sectors;
    if (start == kEnd) return true;
    if (!chain(fat_, start, sector_count_, sectors)) return false;
    for (std::uint32_t s : sectors) {
      ByteView v = sector_view(s);
      out.insert(out.end(), v.begin(), v.end());
    }
    return true;
  }

  bool directory(const CfbLimits& limits) {
    Bytes dir;
    if (!read_chain(dir_start_, dir)) return false;
    ByteReader r(dir);
    while (r.remaining() >= 128) {
      if (entries_.size() >= limits.max_entries) return fail("compound file has too many entries");
      const std::size_t base = r.pos();
      std::u16string name = r.wchars(32);
      const std::uint16_t name_len = r.u16();
      DirEntry e;
      // The stored length is in bytes and includes the terminator: 22 gives 22 / 2 - 1 = 10
      // characters. Zero gives an empty name, and 31 is the most the field can hold.
      e.name = name.substr(0, std::min<std::size_t>(name_len / 2 ? name_len / 2 - 1 : 0, 31));
      e.type = r.u8();
      r.u8();
      e.left = r.u32();
      e.right = r.u32();
      e.child = r.u32();
      // Jumps over fields not used here to the start sector. Reading it and the 8-byte size ends
      // at base + 128, where the next record begins.
      r.seek(base + 116);
      e.start = r.u32();
      e.size = r.u64();
      // With 512-byte sectors only the low half of the size counts, so whatever the high half
      // contains is masked off.
      if (sector_ == 512) e.size &= 0xFFFFFFFF;
      entries_.push_back(e);
    }
    // mini() and run() use entries_[0] without checking, so this has to pass first.
    if (entries_.empty() || entries_[0].type != 5) return fail("compound file has no root entry");
    return true;
  }

  // The root entry's own chain holds the mini stream, the pool that small streams are cut from.
  // The mini FAT links its 64-byte units as the FAT links sectors.
  bool mini() {
    const DirEntry& root = entries_[0];
    if (!read_chain(root.start, ministream_)) return false;
    if (ministream_.size() < root.size) return fail("compound file mini stream is truncated");
    ministream_.resize(root.size);
    Bytes minifat_bytes;
    if (minifat_start_ != kEnd && !read_chain(minifat_start_, minifat_bytes)) return false;
    ByteReader r(minifat_bytes);
    while (r.remaining() >= 4) minifat_.push_back(r.u32());
    return true;
  }

  // Expects an empty out, because the final size check compares the whole buffer with the entry's
  // size.
  bool stream(const DirEntry& e, Bytes& out) {
    // Refuses absurd sizes before a chain is followed.
    if (e.size > file_.size() * 2 + 4096)
      return fail("compound file stream is larger than the file");
    if (e.size < cutoff_) {
      std::vector<std::uint32_t> sectors;
      // The limit counts whole units, so 200 bytes allow units 0 to 2 and the slices below stay
      // inside the mini stream. An empty stream's start is not looked at.
      if (e.size > 0 && !chain(minifat_, e.start, ministream_.size() / 64, sectors)) return false;
      for (std::uint32_t s : sectors)
        out.insert(out.end(), ministream_.begin() + s * 64, ministream_.begin() + (s + 1) * 64);
    } else if (!read_chain(e.start, out)) {
      return false;
    }
    if (out.size() < e.size) return fail("compound file stream is truncated");
    out.resize(e.size);
    return true;
  }

  // Visits left sibling, entry, then right sibling, and enters a storage's children with its path
  // as prefix. The seen list spans the whole walk, so an entry reached twice by different links is
  // refused as well.
  bool walk(std::uint32_t id, const std::string& prefix, std::size_t depth, std::vector<bool>& seen,
            std::vector<CfbStream>& out, const CfbLimits& limits) {
    if (id == kNoStream) return true;
    if (id >= entries_.size()) return fail("compound file directory points outside itself");
    if (seen[id]) return fail("compound file directory runs in a cycle");
    // Depth grows with sibling links as well as nesting, so the entry count is added; nesting
    // alone is limited below by the slashes in the path.
    if (depth > limits.max_depth + entries_.size())
      return fail("compound file directory is too deep");
    seen[id] = true;
    const DirEntry& e = entries_[id];
    if (!walk(e.left, prefix, depth + 1, seen, out, limits)) return false;
    const std::string path = prefix + utf16_to_utf8(e.name);
    if (e.type == 2) {
      CfbStream s{path, {}};
      if (!stream(e, s.data)) return false;
      out.push_back(std::move(s));
    } else if (e.type == 1) {
      if (std::count(path.begin(), path.end(), '/') >= static_cast<long>(limits.max_depth))
        return fail("compound file storages nest too deep");
      if (!walk(e.child, path + "/", depth + 1, seen, out, limits)) return false;
    }
    return walk(e.right, prefix, depth + 1, seen, out, limits);
  }

  std::optional<std::vector<CfbStream>> run(const CfbLimits& limits) {
    if (!header() || !fat() || !directory(limits) || !mini()) return std::nullopt;
    std::vector<bool> seen(entries_.size(), false);
    // The walk starts at the root's child, so the root is marked by hand to refuse links back to
    // it.
    seen[0] = true;
    std::vector<CfbStream> out;
    if (!walk(entries_[0].child, "", 0, seen, out, limits)) return std::nullopt;
    return out;
  }

 private:
  // Sector 0 starts one sector into the file, after the header. The last sector may come back
  // short, and one past the end comes back empty.
  ByteView sector_view(std::uint32_t s) const {
    const std::size_t at = (std::size_t{s} + 1) * sector_;
    if (at >= file_.size()) return {};
    return file_.subspan(at, std::min(sector_, file_.size() - at));
  }
  bool fail(const char* message) {
    error_ = message;
    return false;
  }

  ByteView file_;
  std::string& error_;
  std::size_t sector_ = 512, sector_count_ = 0;
  std::uint32_t fat_sectors_ = 0, dir_start_ = 0, cutoff_ = kMiniCutoff, minifat_start_ = kEnd,
                difat_start_ = kEnd, difat_count_ = 0;
  std::vector<std::uint32_t> difat_, fat_, minifat_;
  std::vector<DirEntry> entries_;
  Bytes ministream_;
};

// Directory siblings form a red-black tree ordered by name length, then upper-cased name.
bool name_less(const std::u16string& a, const std::u16string& b) {
  // Length decides first, so "Z" sorts before "aa".
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
  }
  return false;
}

// A directory entry being built. Its index in the node list is also its number in the file, and
// data points into the caller's streams without owning them.
struct Node {
  std::u16string name;
  std::uint8_t type = 1;
  const Bytes* data = nullptr;
  std::vector<std::size_t> children;
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint8_t color = 1;
  std::uint32_t start = kEnd;
};

}  // namespace

std::optional<std::vector<CfbStream>> read_compound_file(ByteView file, std::string& error,
                                                         const CfbLimits& limits) {
  return Reader(file, error).run(limits);
}

// Node indexes, sector numbers and output order depend on one another here, so a change to one
// step usually needs the matching change further down.
Bytes write_compound_file(const std::vector<CfbStream>& streams) {
  std::vector<Node> nodes(1);
  nodes[0].name = u"Root Entry";
  nodes[0].type = 5;
  for (const CfbStream& s : streams) {
    std::size_t parent = 0, begin = 0;
    while (true) {
      // Cuts the path one part at a time: "A/B" finds or creates storage A under the root, then
      // stream B under A.
      const std::size_t slash = s.path.find('/', begin);
      const std::u16string part = utf8_to_utf16(
          s.path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
      std::size_t found = SIZE_MAX;
      for (std::size_t c : nodes[parent].children)
        if (nodes[c].name == part) found = c;
      if (found == SIZE_MAX) {
        found = nodes.size();
        Node n;
        n.name = part;
        n.type = slash == std::string::npos ? 2 : 1;
        // May move the nodes in memory, which is why this loop holds indexes and not references.
        nodes.push_back(n);
        nodes[parent].children.push_back(found);
      }
      if (slash == std::string::npos) {
        // When a path occurs twice, the later stream's data replaces the earlier one's.
        nodes[found].data = &s.data;
        break;
      }
      parent = found;
      begin = slash + 1;
    }
  }
  // Balanced sibling trees: black above, red on a partly filled last level.
  for (Node& n : nodes) {
    std::vector<std::size_t> kids = n.children;
    std::sort(kids.begin(), kids.end(), [&](std::size_t a, std::size_t b) {
      return name_less(nodes[a].name, nodes[b].name);
    });
    int max_depth = 0;
    std::function<std::uint32_t(std::size_t, std::size_t, int)> build =
        [&](std::size_t lo, std::size_t hi, int depth) -> std::uint32_t {
      if (lo >= hi) return kNoStream;
      // The middle name becomes the parent of both halves. Four sorted names give 2 at the top, 1
      // and 3 below it, and 0 under 1.
      const std::size_t mid = (lo + hi) / 2;
      max_depth = std::max(max_depth, depth);
      Node& m = nodes[kids[mid]];
      m.left = build(lo, mid, depth + 1);
      m.right = build(mid + 1, hi, depth + 1);
      m.color = static_cast<std::uint8_t>(depth);  // depth for now, colour below
      return static_cast<std::uint32_t>(kids[mid]);
    };
    n.child = build(0, kids.size(), 0);
    // A full tree of depth d has 2^(d+1) - 1 nodes. Three names fill it and stay black; with four,
    // 4 + 1 is not 8, so the single node on the deepest level turns red.
    const bool full = kids.size() + 1 == (std::size_t{1} << (max_depth + 1));
    for (std::size_t k : kids)
      nodes[k].color = (!full && nodes[k].color == max_depth && max_depth > 0) ? 0 : 1;
  }
  nodes[0].color = 1;

  // Small streams go to the mini stream, the rest to whole sectors.
  Bytes ministream;
  std::vector<std::uint32_t> minifat;
  std::vector<const Bytes*> big;
  for (Node& n : nodes) {
    // Storages and empty streams take up no sectors and keep kEnd as their start.
    if (n.type != 2 || n.data->empty()) continue;
    if (n.data->size() < kMiniCutoff) {
      const std::uint32_t first = static_cast<std::uint32_t>(minifat.size());
      // Rounds up to whole units: 100 bytes take 2, chained as first, first + 1, end.
      const std::size_t count = (n.data->size() + 63) / 64;
      for (std::size_t i = 0; i < count; ++i)
        minifat.push_back(i + 1 == count ? kEnd : first + static_cast<std::uint32_t>(i) + 1);
      n.start = first;
      ministream.insert(ministream.end(), n.data->begin(), n.data->end());
      // Pads to the unit boundary so that unit n keeps starting at byte n * 64 for the next
      // stream.
      ministream.resize(minifat.size() * 64, 0);
    } else {
      big.push_back(n.data);
    }
  }
  auto sectors_of = [](std::size_t bytes) { return (bytes + 511) / 512; };
  const std::size_t dir_sectors = sectors_of(nodes.size() * 128);
  const std::size_t minifat_sectors = sectors_of(minifat.size() * 4);
  const std::size_t mini_sectors = sectors_of(ministream.size());
  std::size_t data_sectors = 0;
  for (const Bytes* b : big) data_sectors += sectors_of(b->size());
  const std::size_t content = dir_sectors + minifat_sectors + mini_sectors + data_sectors;
  std::size_t fat_sectors = 1, difat_sectors = 0;
  // The FAT has to cover its own sectors and the DIFAT's too, so it grows until it fits. With 127
  // content sectors one FAT sector is enough (127 + 1 = 128); with 128 a second is needed.
  while (true) {
    // The header lists 109 FAT sectors and a DIFAT sector 127 more, so the 110th brings in the
    // first DIFAT sector.
    difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + 126) / 127 : 0;
    if (fat_sectors * 128 >= content + fat_sectors + difat_sectors) break;
    ++fat_sectors;
  }
  std::vector<std::uint32_t> fat(fat_sectors * 128, kFree);
  std::uint32_t next = 0;
  std::vector<std::uint32_t> fat_ids, difat_ids;
  for (std::size_t i = 0; i < fat_sectors; ++i) {
    fat_ids.push_back(next);
    fat[next++] = kFatSect;
  }
  for (std::size_t i = 0; i < difat_sectors; ++i) {
    difat_ids.push_back(next);
    fat[next++] = kDifSect;
  }
  // Reserves count sectors in a row, chains them and returns the first, or kEnd for none. From
  // next = 1, a count of 3 writes 2, 3, kEnd into slots 1 to 3 and returns 1.
  auto run = [&](std::size_t count) {
    const std::uint32_t first = count ? next : kEnd;
    for (std::size_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 == count ? kEnd : next + 1;
    return first;
  };
  // Numbers are handed out as directory, mini FAT, mini stream, large streams; the bytes below
  // must follow the same order.
  const std::uint32_t dir_start = run(dir_sectors);
  const std::uint32_t minifat_start = run(minifat_sectors);
  nodes[0].start = run(mini_sectors);
  std::size_t big_index = 0;
  // Selects the same nodes in the same order as the loop that filled big, which keeps big_index in
  // step.
  for (Node& n : nodes)
    if (n.type == 2 && !n.data->empty() && n.data->size() >= kMiniCutoff)
      n.start = run(sectors_of(big[big_index++]->size()));

  ByteWriter w;
  w.bytes(kSignature);
  w.zeros(16);
  w.u16(0x3E);
  // Version 3 with shifts 9 and 6 matches the 512 and 64 used throughout this function, and is a
  // pairing that header() accepts.
  w.u16(3);
  w.u16(0xFFFE);
  w.u16(9);
  w.u16(6);
  w.zeros(6);
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(fat_sectors));
  w.u32(dir_start);
  w.u32(0);
  w.u32(kMiniCutoff);
  w.u32(minifat_start);
  w.u32(static_cast<std::uint32_t>(minifat_sectors));
  w.u32(difat_sectors ? difat_ids[0] : kEnd);
  w.u32(static_cast<std::uint32_t>(difat_sectors));
  // These 109 slots bring the header to exactly 512 bytes, so sector 0 follows without padding.
  for (std::size_t i = 0; i < 109; ++i) w.u32(i < fat_ids.size() ? fat_ids[i] : kFree);
  for (std::uint32_t v : fat) w.u32(v);
  for (std::size_t d = 0; d < difat_sectors; ++d) {
    for (std::size_t i = 0; i < 127; ++i) {
      // Continues after the header's 109 numbers: the second DIFAT sector starts at 109 + 127 =
      // 236.
      const std::size_t k = 109 + d * 127 + i;
      w.u32(k < fat_ids.size() ? fat_ids[k] : kFree);
    }
    w.u32(d + 1 < difat_sectors ? difat_ids[d + 1] : kEnd);
  }
  // The outer remainder makes the padding 0 when the size is already a multiple of 512.
  auto pad = [&] { w.zeros((512 - w.size() % 512) % 512); };
  // Written in index order because left, right and child refer to nodes by index.
  for (const Node& n : nodes) {
    std::u16string name = n.name.substr(0, 31);
    w.wchars(name);
    w.zeros(64 - name.size() * 2);
    // Counts bytes with the terminator, so 10 characters give 22, the form directory() reads back.
    w.u16(static_cast<std::uint32_t>((name.size() + 1) * 2));
    w.u8(n.type);
    w.u8(n.color);
    w.u32(n.left);
    w.u32(n.right);
    w.u32(n.child);
    w.zeros(16 + 4 + 16);
    const bool has_data = n.type == 5 ? !ministream.empty() : (n.type == 2 && !n.data->empty());
    w.u32(has_data ? n.start : (n.type == 1 ? 0 : kEnd));
    w.u64(n.type == 5 ? ministream.size() : (n.type == 2 ? n.data->size() : 0));
  }
  // Fills the last directory sector with blank 128-byte records, four to a sector: 5 nodes need 2
  // sectors and leave 3 blanks. Their links say no entry, since 0 would point to the root.
  for (std::size_t i = nodes.size(); i < dir_sectors * 4; ++i) {
    w.zeros(68);
    w.u32(kNoStream);
    w.u32(kNoStream);
    w.u32(kNoStream);
    w.zeros(48);
  }
  for (std::uint32_t v : minifat) w.u32(v);
  // Marks the unused slots as free, since a 0 would read as a link to unit 0.
  for (std::size_t i = minifat.size(); i < minifat_sectors * 128; ++i) w.u32(kFree);
  w.bytes(ministream);
  pad();
  // Each stream is padded on its own, because its chain starts on a sector boundary.
  for (const Bytes* b : big) {
    w.bytes(*b);
    pad();
  }
  return w.take();
}

}  // namespace norvane::engines::hwp
