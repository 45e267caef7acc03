/*
 * Checks the zip writer and reader against each other, against fixed byte positions and, where
 * installed, against outside unpackers. A typical test passes a short entry list to Zip::write,
 * overwrites header fields in the resulting bytes with set16 and set32, and hands them to
 * Zip::read, or to Zip::directory and Zip::extract when the reason for a refusal matters.
 * centralRecord finds the directory record to patch, because the reader goes by that record rather
 * than by the local header. Tests share only the small helpers below, so they can run in any
 * order.
 */
#include "core/exchange/Zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "MeshFileTestSupport.h"

using namespace TolvaCore;

namespace {

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

using testsupport::centralRecord;
using testsupport::get32;
using testsupport::set16;
using testsupport::set32;

// The shell's exit status answers: `command -v` gives 0 only when it finds the name, and its
// output is discarded.
bool hasTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
// closed before the path reaches an outside tool.
std::filesystem::path writeTemp(const std::string& name, const std::vector<uint8_t>& data) {
    const auto path = testsupport::tempPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform. Such
// noise does not shrink under deflate, which the tests for stored entries rely on.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = uint8_t(rng());
    return d;
}

} // namespace

// With no entries, what remains is the 22-byte end record: its signature, then counts, sizes,
// offset and comment length, all zero.
TEST(Zip, EmptyListIsTheEndRecordAlone) {
    const auto zip = Zip::write({});
    const std::vector<uint8_t> expected{0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(zip, expected);
    EXPECT_TRUE(Zip::read(zip).empty());
}

// The offsets add up from the fixed header sizes: local header 30 + name 5 + data 5 = 40, where
// the directory starts; its one record is 46 + 5 = 51 bytes, so the end record starts at 91 and,
// 22 bytes long, ends at 113.
TEST(Zip, OneSmallEntryHasTheExactLayout) {
    const auto zip = Zip::write({{"a.txt", bytes("hello")}});
    ASSERT_EQ(zip.size(), 113u);
    EXPECT_EQ(Zip::crc32(bytes("hello")), 0x3610A686u);
    EXPECT_EQ(get32(zip, 0), 0x04034b50u);
    EXPECT_EQ(zip[8], 0); // stored
    EXPECT_EQ(get32(zip, 14), 0x3610A686u);
    EXPECT_EQ(get32(zip, 18), 5u);
    EXPECT_EQ(get32(zip, 22), 5u);
    EXPECT_EQ(std::string(zip.begin() + 30, zip.begin() + 40), "a.txthello");
    EXPECT_EQ(get32(zip, 40), 0x02014b50u);
    EXPECT_EQ(get32(zip, 40 + 42), 0u); // local header offset
    EXPECT_EQ(get32(zip, 91), 0x06054b50u);
    EXPECT_EQ(get32(zip, 91 + 12), 51u); // directory size
    EXPECT_EQ(get32(zip, 91 + 16), 40u); // directory offset
    EXPECT_EQ(Zip::read(zip), (std::map<std::string, std::vector<uint8_t>>{{"a.txt", bytes("hello")}}));
}

TEST(Zip, CrcOfEmptyDataIsZero) { EXPECT_EQ(Zip::crc32({}), 0u); }

TEST(Zip, DeflatesOnlyWhenItPays) {
    // Byte 8 of the archive is the low byte of the first local header's method: 0 is stored, 8 is
    // deflated.
    const auto method = [](const std::vector<uint8_t>& data) { return Zip::write({{"x", data}})[8]; };
    // 64 equal bytes would shrink too, so this pair pins a length threshold: up to 64 bytes stay
    // stored, 65 may be deflated.
    EXPECT_EQ(method(std::vector<uint8_t>(64, 'A')), 0);
    EXPECT_EQ(method(std::vector<uint8_t>(65, 'A')), 8);
    EXPECT_EQ(method(randomBytes(1000, 1)), 0);
    EXPECT_EQ(method({}), 0);
    EXPECT_FALSE(Zip::deflate(randomBytes(1000, 2)));
    const auto zip = Zip::write({{"e", {}}});
    EXPECT_EQ(get32(zip, 14), 0u);
    EXPECT_EQ(get32(zip, 18), 0u);
    EXPECT_EQ(Zip::read(zip).at("e"), std::vector<uint8_t>{});
}

TEST(Zip, EverythingWrittenReadsBack) {
    std::vector<Zip::Entry> entries{
        {"[Content_Types].xml", bytes(std::string(500, 'x') + "tail")},
        {"dir/", {}},
        {"/absolute/name", randomBytes(300, 3)},
        {"3D/3dmodel.model", bytes(std::string(100000, 'v'))},
        {"\xC3\xA9t\xC3\xA9.txt", bytes("summer")},
    };
    const auto read = Zip::read(Zip::write(entries));
    ASSERT_EQ(read.size(), entries.size());
    for (const auto& e : entries) EXPECT_EQ(read.at(e.name), e.data) << e.name;
}

TEST(Zip, RepeatedNamesKeepTheLaterEntry) {
    const auto read = Zip::read(Zip::write({{"a", bytes("first")}, {"a", bytes("second")}}));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(read.at("a"), bytes("second"));
}

TEST(Zip, WriterRefusesWhatTheFormatCannotHold) {
    std::vector<Zip::Entry> many(65536);
    // Distinct names matter: the reader merges equal ones, and the count of 65535 below would then
    // come out smaller.
    for (size_t i = 0; i < many.size(); ++i) many[i].name = std::to_string(i);
    EXPECT_THROW(
        {
            try {
                Zip::write(many);
            } catch (const MeshFile::Failure& f) {
                EXPECT_EQ(f.kind(), MeshFile::Failure::Kind::unwritable);
                EXPECT_STREQ(f.what(), "The file cannot be written: a zip archive holds at most 65535 entries.");
                // Rethrown so that EXPECT_THROW still sees the failure after its kind and text
                // have been checked.
                throw;
            }
        },
        MeshFile::Failure);
    many.pop_back();
    EXPECT_EQ(Zip::read(Zip::write(many)).size(), 65535u);
    // The name length is a 16-bit field as well, so 65535 bytes is the longest name that fits.
    EXPECT_THROW(Zip::write({{std::string(65536, 'n'), {}}}), MeshFile::Failure);
    EXPECT_NO_THROW(Zip::write({{std::string(65535, 'n'), {}}}));
}

TEST(Zip, OutsideToolsAcceptTheArchive) {
    const auto zip = Zip::write({{"a.txt", bytes("hello")},
                                 {"big.txt", bytes(std::string(5000, 'q'))},
                                 {"noise.bin", randomBytes(2000, 4)},
                                 {"empty", {}}});
    const auto path = writeTemp("tools.zip", zip);
    if (hasTool("unzip")) {
        EXPECT_EQ(std::system(("unzip -tq '" + path.string() + "' >/dev/null").c_str()), 0);
    }
    if (hasTool("python3")) {
        // A failed assert ends Python with a nonzero status, which is what the check on
        // std::system sees. The expected methods follow the entries in order: five bytes are too
        // short to deflate, the run of q shrinks, the noise does not, and the empty entry has
        // nothing to pack.
        const std::string script = "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1])\n"
                                   "assert z.testzip() is None\n"
                                   "assert z.read('a.txt') == b'hello'\n"
                                   "assert z.read('big.txt') == b'q' * 5000\n"
                                   "assert [i.compress_type for i in z.infolist()] == [0, 8, 0, 0]\n";
        const auto scriptPath = writeTemp("check.py", bytes(script));
        EXPECT_EQ(std::system(("python3 '" + scriptPath.string() + "' '" + path.string() + "'").c_str()), 0);
        std::filesystem::remove(scriptPath);
    }
    std::filesystem::remove(path);
}

TEST(Zip, ReaderFindsTheEndRecordBehindAComment) {
    auto zip = Zip::write({{"a", bytes("x")}});
    // The last two bytes of the end record hold the comment length. They must be set before the
    // comment is appended, while they are still the last two bytes of the archive.
    set16(zip, zip.size() - 2, 100);
    zip.insert(zip.end(), 100, 'c');
    EXPECT_EQ(Zip::read(zip).at("a"), bytes("x"));
    // The comment is now 100 + 65536 = 65636 bytes, more than a 16-bit length can state, so the
    // record lies further from the end than any valid comment could put it.
    zip.insert(zip.end(), 65536, 'c');
    EXPECT_THROW(Zip::read(zip), MeshFile::Failure);
}

TEST(Zip, ReaderRefusesDataWithoutEndRecord) {
    // Nothing at all, a bare signature, 21 bytes where the record needs 22, and plenty of bytes
    // with no signature among them.
    for (const auto& data :
         {std::vector<uint8_t>{}, bytes("PK\x05\x06"), bytes(std::string(21, '\0')), bytes(std::string(4000, 'z'))}) {
        try {
            Zip::read(data);
            ADD_FAILURE() << "read " << data.size() << " bytes";
        } catch (const MeshFile::Failure& f) {
            EXPECT_EQ(f.kind(), MeshFile::Failure::Kind::unreadable);
            EXPECT_STREQ(f.what(), "This file is not a 3MF (zip) package.");
        }
    }
}

// Each damage is applied to entry 1 of an archive of three entries ("a", "b", "c", each deflated);
// the table gives the names that still read and why "b" gives no bytes (none when it reads or
// is not listed).
TEST(Zip, ReaderPassesOverDamagedEntries) {
    const auto content = bytes(std::string(200, 'm'));
    const auto pristine = Zip::write({{"a", content}, {"b", content}, {"c", content}});
    // The stream and size cases need deflated entries; were the content stored, they would no
    // longer test inflating.
    ASSERT_EQ(pristine[8], 8);

    using enum Zip::Flaw;
    struct Case {
        const char* what;
        // Gets a fresh copy of the archive and the offset of the central record of "b".
        std::function<void(std::vector<uint8_t>&, size_t central)> damage;
        // In sorted order, since the names are collected by walking the map that Zip::read
        // returns.
        std::vector<std::string> names;
        Zip::Flaw flaw;
    };
    // Offsets from the central record: 10 method, 20 compressed size, 24 unpacked size, 28 name
    // length, 42 local header offset. The record count is 12 bytes before the end of the archive.
    // The content is 200 bytes, so claims of 199 and 201 each miss by one.
    const std::vector<Case> cases{
        {"central signature gone ends the walk", [](auto& z, size_t c) { z[c] = 'X'; }, {"a"}, none},
        {"name running past the end ends the walk", [](auto& z, size_t c) { set16(z, c + 28, 0xFFFF); }, {"a"}, none},
        {"unknown method", [](auto& z, size_t c) { set16(z, c + 10, 12); }, {"a", "c"}, method},
        {"claims more than 1 GiB", [](auto& z, size_t c) { set32(z, c + 24, 0x40000001); }, {"a", "c"}, sizes},
        {"claims more than it inflates to", [](auto& z, size_t c) { set32(z, c + 24, 201); }, {"a", "c"}, sizes},
        {"claims 1 GiB and inflates to little",
         [](auto& z, size_t c) { set32(z, c + 24, 0x40000000); },
         {"a", "c"},
         sizes},
        {"claims less than it inflates to", [](auto& z, size_t c) { set32(z, c + 24, 199); }, {"a", "c"}, sizes},
        {"claims nothing and inflates to something", [](auto& z, size_t c) { set32(z, c + 24, 0); }, {"a", "c"}, sizes},
        {"compressed size past the end of the file",
         [](auto& z, size_t c) { set32(z, c + 20, uint32_t(z.size())); },
         {"a", "c"},
         sizes},
        {"local header offset past the end of the file",
         [](auto& z, size_t c) { set32(z, c + 42, 0xFFFFFF00); },
         {"a", "c"},
         sizes},
        {"corrupt stream",
         [](auto& z, size_t c) {
             // The stream follows the 30-byte local header and the one-byte name "b".
             const size_t start = get32(z, c + 42) + 30 + 1;
             // The low three bits of 0xFF announce a last block of the reserved type 3, which no
             // inflater can accept.
             for (size_t i = start; i < start + 4; ++i) z[i] = 0xFF;
         },
         {"a", "c"},
         stream},
        {"record count larger than the directory",
         [](auto& z, size_t) { set16(z, z.size() - 12, 9); },
         {"a", "b", "c"},
         none},
        {"record count smaller than the directory", [](auto& z, size_t) { set16(z, z.size() - 12, 1); }, {"a"}, none},
        {"local header with a wrong signature and sizes still reads",
         [](auto& z, size_t c) {
             // Only the signature and the compressed size at 18 are cleared; the reader takes the
             // size from the central record, so "b" still unpacks.
             const size_t local = get32(z, c + 42);
             set32(z, local, 0);
             set32(z, local + 18, 0);
         },
         {"a", "b", "c"},
         none},
    };
    for (const auto& c : cases) {
        auto zip = pristine;
        c.damage(zip, centralRecord(zip, 1));
        std::vector<std::string> names;
        for (const auto& [name, data] : Zip::read(zip)) {
            EXPECT_EQ(data, content) << c.what;
            names.push_back(name);
        }
        EXPECT_EQ(names, c.names) << c.what;
        // Stays none when "b" is not listed, as extract is then never called for it.
        Zip::Flaw flaw = none;
        for (const auto& item : Zip::directory(zip))
            if (item.name == "b") Zip::extract(zip, item, &flaw);
        EXPECT_EQ(flaw, c.flaw) << c.what;
    }
}

// Deflate gives at most 1032 bytes a byte: past 1 GiB, a claim the packed bytes could give is too
// large to read, one they could not is a damaged size.
TEST(Zip, ClaimsPastOneGibibyteAreTooLargeOrDamaged) {
    // Noise is stored, so the packed size is exactly 1,100,000 bytes. Times 1032 that allows
    // 1,135,200,000 unpacked bytes: enough for the claim 0x40000001 (1,073,741,825), far short of
    // 0xFFFFFFFF.
    const auto zip = Zip::write({{"big", randomBytes(1'100'000, 3)}});
    const struct {
        uint32_t claim;
        Zip::Flaw flaw;
    } cases[] = {{0x40000001, Zip::Flaw::tooLarge}, {0xFFFFFFFF, Zip::Flaw::sizes}};
    for (const auto& c : cases) {
        auto claimed = zip;
        // The limit on the ratio concerns deflate, so the entry must pass for a deflated one. Its
        // bytes are no real stream, but the flaw is already set by the directory, before any
        // unpacking.
        set16(claimed, centralRecord(claimed, 0) + 10, 8);
        set32(claimed, centralRecord(claimed, 0) + 24, c.claim);
        const auto items = Zip::directory(claimed);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].flaw, c.flaw) << c.claim;
        EXPECT_TRUE(Zip::read(claimed).empty());
    }
}

TEST(Zip, StoredEntryClaimingExactlyOneGibibyteIsRead) {
    auto zip = Zip::write({{"s", bytes("short")}});
    // The claim is exactly at the limit, and a stored entry gives its five packed bytes whatever
    // unpacked size it claims.
    set32(zip, centralRecord(zip, 0) + 24, 0x40000000);
    EXPECT_EQ(Zip::read(zip).at("s"), bytes("short"));
}

TEST(Zip, DeflatedEntryOfSizeZeroReadsAsEmpty) {
    // A stored archive of one entry, turned into a deflated one whose stream is the empty block.
    const std::vector<uint8_t> emptyStream{0x03, 0x00};
    // Two bytes are too short to be deflated, so the writer puts the stream into the archive
    // unchanged.
    auto zip = Zip::write({{"z", emptyStream}});
    const size_t central = centralRecord(zip, 0);
    set16(zip, central + 10, 8);
    set32(zip, central + 24, 0);
    EXPECT_EQ(Zip::read(zip).at("z"), std::vector<uint8_t>{});
}

TEST(Zip, InvalidUtf8NamesAreRepaired) {
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    // The lone FF and the cut-off sequence E2 82 each become a single U+FFFD, which is EF BF BD in
    // UTF-8.
    const auto read = Zip::read(Zip::write({{"a\xFF"
                                             "b\xE2\x82",
                                             bytes("x")}}));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.begin()->first, "a\xEF\xBF\xBD"
                                   "b\xEF\xBF\xBD");
}

TEST(Zip, DirectoryListsWithoutUnpacking) {
    const auto zip = Zip::write({{"one", bytes(std::string(100, '1'))}, {"two", bytes("2")}});
    const auto items = Zip::directory(zip);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "one");
    EXPECT_EQ(items[0].method, 8);
    EXPECT_EQ(items[1].method, 0);
    // An item from the directory is enough to unpack that one entry, without reading the others.
    EXPECT_EQ(*Zip::extract(zip, items[1]), bytes("2"));
}
