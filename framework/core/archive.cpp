#include "archive.h"

#include <algorithm>

#include <QIODevice>
#include <memory>

#include "object.h"
#include "runtimeclass.h"

namespace fw {

namespace {
// The tags before an object (see the class comment).
constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;         // | the class index
// Class indexes from this value on take the 32-bit form: 0x8000 | 0x7FFF would be 0xFFFF, the
// new-class tag.
constexpr std::uint16_t kBigTag = 0x7FFF;           // a 32-bit tag follows
constexpr std::uint32_t kBigClassTag = 0x80000000;  // | the class index, in a 32-bit tag
constexpr std::uint32_t kMaxIndex = 0x7FFFFFFF;     // the most a 32-bit tag can name
// Counts below this take 16 bits; from it on, it is a marker before 32 bits.
constexpr std::uint16_t kBigCount = 0xFFFF;
// Class names are read into a small buffer: longer ones are refused.
constexpr std::size_t kMaxClassName = 63;

// A class name as it may appear in a message: printable ASCII as is, other
// bytes as \xNN, so a damaged file cannot put control characters on a terminal.
std::string printableName(const char* data, std::size_t size) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    constexpr unsigned char kFirstPrintable = 0x20;
    constexpr unsigned char kDelete = 0x7F;
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // The backslash is escaped too, as \x5C, so one in the name cannot pass for the start of
        // an escape.
        if (c >= kFirstPrintable && c < kDelete && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}
}  // namespace

ArchiveError::ArchiveError(std::uint64_t offset, const std::string& reason, Kind kind, std::uint32_t objectNumber)
    : std::runtime_error(reason + " at byte " + std::to_string(offset)),
      offset_(offset),
      reason_(reason),
      kind_(kind),
      objectNumber_(objectNumber) {}

namespace {
// A loading archive needs no more buffer than the file holds: a small file
// then costs no large allocation. The buffer must still hold any one value.
std::size_t bufferSizeFor(Archive::Mode mode, const QIODevice& device, std::size_t largest) {
    constexpr std::size_t kSmallest = Archive::kSmallestBuffer;
    if (mode == Archive::Mode::Store || device.isSequential()) return largest;
    const qint64 left = device.size() - device.pos();
    if (left <= 0) return kSmallest;
    return std::clamp(static_cast<std::size_t>(left), kSmallest, largest);
}
}  // namespace

Archive::Archive(Mode mode, QIODevice& device)
    : mode_(mode),
      device_(device),
      bufferSize_(bufferSizeFor(mode, device, kBufferSize)),
      buffer_(std::make_unique_for_overwrite<char[]>(bufferSize_)) {
    cur_ = buffer_.get();
    end_ = IsStoring() ? buffer_.get() + bufferSize_ : buffer_.get();
}

// Nothing is written here: after a failure there is nothing worth writing,
// and after success Flush() has written it all.
Archive::~Archive() = default;

void Archive::fail(std::uint64_t offset, const std::string& reason, ArchiveError::Kind kind) const {
    throw ArchiveError(offset, reason, kind, objectsBegun_);
}

void Archive::flushBuffer() {
    const qint64 size = cur_ - buffer_.get();
    if (size == 0) return;
    const qint64 written = device_.write(buffer_.get(), size);
    if (written != size)
        fail(base_ + static_cast<std::uint64_t>(written > 0 ? written : 0), device_.errorString().toStdString());
    base_ += static_cast<std::uint64_t>(size);
    cur_ = buffer_.get();
}

void Archive::Flush() {
    if (IsStoring()) flushBuffer();
}

void Archive::refill(std::size_t needed) {
    // Keep the bytes not read yet at the front, then fill up behind them.
    const std::size_t kept = static_cast<std::size_t>(end_ - cur_);
    base_ += static_cast<std::uint64_t>(cur_ - buffer_.get());
    std::memmove(buffer_.get(), cur_, kept);
    cur_ = buffer_.get();
    end_ = cur_ + kept;
    while (static_cast<std::size_t>(end_ - cur_) < needed) {
        const qint64 got = device_.read(end_, static_cast<qint64>(buffer_.get() + bufferSize_ - end_));
        if (got < 0) fail(Position() + static_cast<std::uint64_t>(end_ - cur_), device_.errorString().toStdString());
        if (got == 0)
            fail(base_ + static_cast<std::uint64_t>(end_ - buffer_.get()), "unexpected end of file",
                 ArchiveError::Kind::EndOfFile);
        end_ += got;
    }
}

void Archive::putBytes(const char* data, std::size_t size) {
    while (size > 0) {
        // Data longer than the free room is split across flushes, whereas putScalar flushes early
        // to keep a value whole; the stream's bytes are the same either way.
        if (cur_ == end_) flushBuffer();
        const std::size_t n = std::min(size, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(cur_, data, n);
        cur_ += n;
        data += n;
        size -= n;
    }
}

void Archive::getBytes(char* data, std::size_t size) {
    while (size > 0) {
        if (cur_ == end_) refill(1);
        const std::size_t n = std::min(size, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(data, cur_, n);
        cur_ += n;
        data += n;
        size -= n;
    }
}

// 65,534 takes two bytes; 65,535 equals the marker and so takes six, the marker and then the full
// count.
void Archive::WriteCount(std::uint32_t count) {
    if (count < kBigCount) {
        *this << static_cast<std::uint16_t>(count);
    } else {
        *this << kBigCount << count;
    }
}

std::uint32_t Archive::ReadCount() {
    std::uint16_t small = 0;
    *this >> small;
    if (small != kBigCount) return small;
    std::uint32_t count = 0;
    *this >> count;
    return count;
}

// The first object of a class takes two indexes, class then object. Two objects of one class and
// then one of another give class 1, objects 2 and 3, class 4, object 5.
std::uint32_t Archive::takeIndex(std::uint64_t offset) {
    if (nextIndex_ > kMaxIndex) fail(offset, "too many objects for one file");
    return nextIndex_++;
}

void Archive::WriteObject(Object& object) {
    const RuntimeClass* cls = object.GetRuntimeClass();
    const std::uint64_t offset = Position();
    // Refused before a tag is written or an index taken.
    if (cls->schema == RuntimeClass::kNotStored) fail(offset, std::string("class ") + cls->name + " cannot be stored");

    bool isNewClass = false;
    if (cls != lastClass_) {
        const auto [entry, inserted] = storedClasses_.try_emplace(cls, 0);
        if (inserted) entry->second = takeIndex(offset);
        isNewClass = inserted;
        lastClass_ = cls;
        lastClassIndex_ = entry->second;
    }
    if (isNewClass) {
        const std::size_t nameSize = std::strlen(cls->name);
        // The same limit as in readNewClass, which would refuse a longer name.
        if (nameSize > kMaxClassName) fail(offset, std::string("class name ") + cls->name + " is too long to store");
        *this << kNewClassTag << cls->schema << static_cast<std::uint16_t>(nameSize);
        putBytes(cls->name, nameSize);
    } else if (lastClassIndex_ < kBigTag) {
        *this << static_cast<std::uint16_t>(kClassTag | lastClassIndex_);
    } else {
        *this << kBigTag << (kBigClassTag | lastClassIndex_);
    }
    // Taken before Serialize, so objects nested inside get later indexes; ReadObject keeps the
    // same order, and changing one side alone would shift later class indexes.
    takeIndex(offset);
    object.Serialize(*this);
}

const RuntimeClass* Archive::readNewClass(std::uint64_t tagOffset) {
    std::uint16_t schema = 0;
    std::uint16_t nameSize = 0;
    *this >> schema >> nameSize;
    // Checked before getBytes, because the name goes into a fixed array. It gets no terminating
    // zero, so its length travels with it.
    if (nameSize > kMaxClassName)
        fail(tagOffset,
             "class name of " + std::to_string(nameSize) + " bytes is too long (at most " +
                 std::to_string(kMaxClassName) + ")",
             ArchiveError::Kind::Unexpected);
    char name[kMaxClassName];
    getBytes(name, nameSize);
    const RuntimeClass* cls = ClassRegistry::find(std::string_view(name, nameSize));
    if (!cls)
        fail(tagOffset, "unknown object class \"" + printableName(name, nameSize) + "\"", ArchiveError::Kind::Unexpected);
    if (schema != cls->schema)
        fail(tagOffset, "unsupported version " + std::to_string(schema) + " of class " + cls->name +
                            " (this program reads version " + std::to_string(cls->schema) + ")");
    loadedClasses_.emplace(takeIndex(tagOffset), cls);
    return cls;
}

const RuntimeClass* Archive::knownClass(std::uint32_t index, std::uint64_t tagOffset) {
    // lastClassIndex_ starts at 0, so testing the pointer as well keeps tag 0x8000, index 0, from
    // matching before a class has been looked up.
    if (index == lastClassIndex_ && lastClass_) return lastClass_;  // the usual case: same class as before
    const auto known = loadedClasses_.find(index);
    if (known == loadedClasses_.end())
        fail(tagOffset, "class index " + std::to_string(index) + " names no class", ArchiveError::Kind::Unexpected);
    lastClassIndex_ = index;
    lastClass_ = known->second;
    return known->second;
}

Object* Archive::ReadObject(const RuntimeClass* expected) {
    // The usual case in a list: one more object of the class met last, with
    // its 16-bit tag in the buffer. It takes what the general way below
    // takes for it (the tag, one index, the same object), without the checks
    // that cannot fail then.
    if (lastClass_ == expected && lastClassIndex_ < kBigTag && nextIndex_ <= kMaxIndex &&
        static_cast<std::size_t>(end_ - cur_) >= sizeof(std::uint16_t)) {
        std::uint16_t tag = 0;
        std::memcpy(&tag, cur_, sizeof tag);
        if (qFromLittleEndian(tag) == (kClassTag | lastClassIndex_)) {
            ++objectsBegun_;
            const std::uint64_t tagOffset = Position();
            cur_ += sizeof tag;
            ++nextIndex_;
            return makeAndRead(expected, tagOffset);
        }
    }
    return readAnyObject(expected);
}

Object* Archive::readAnyObject(const RuntimeClass* expected) {
    ++objectsBegun_;
    const std::uint64_t tagOffset = Position();
    const auto refuse = [&](const std::string& found) {
        fail(tagOffset, found + " where a new " + expected->name + " was expected", ArchiveError::Kind::Unexpected);
    };
    std::uint16_t tag = 0;
    *this >> tag;

    const RuntimeClass* cls = nullptr;
    if (tag == kNullTag) {
        refuse("null object");
    } else if (tag == kNewClassTag) {
        cls = readNewClass(tagOffset);
    } else if (tag == kBigTag) {
        std::uint32_t bigTag = 0;
        *this >> bigTag;
        if (!(bigTag & kBigClassTag)) refuse("reference to earlier object " + std::to_string(bigTag));
        cls = knownClass(bigTag & ~kBigClassTag, tagOffset);
    } else if (tag & kClassTag) {
        cls = knownClass(tag & ~kClassTag, tagOffset);
    } else {
        refuse("reference to earlier object " + std::to_string(tag));
    }

    if (cls != expected) refuse(std::string("object of class ") + cls->name);
    takeIndex(tagOffset);
    return makeAndRead(cls, tagOffset);
}

Object* Archive::makeAndRead(const RuntimeClass* cls, std::uint64_t tagOffset) {
    std::unique_ptr<Object> object(cls->createObject());
    if (!object) fail(tagOffset, std::string("class ") + cls->name + " cannot be made");
    object->Serialize(*this);
    return object.release();
}

}  // namespace fw
