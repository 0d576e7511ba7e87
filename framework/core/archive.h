#pragma once

#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

class QIODevice;

namespace fw {

class Object;
struct RuntimeClass;

/// Why an archive could not be read or written, and at which byte of the
/// stream. what() gives both in one sentence for a user.
class ArchiveError : public std::runtime_error {
public:
    /// What went wrong, as far as a reader needs to tell files apart.
    enum class Kind {
        EndOfFile,   // the stream ended before the value being read
        Unexpected,  // the bytes are not what was expected there (a tag, a class)
        Other,       // a version, the device, a limit
    };

    ArchiveError(std::uint64_t offset, const std::string& reason, Kind kind = Kind::Other, std::uint32_t objectNumber = 0);

    std::uint64_t offset() const { return offset_; }
    const std::string& reason() const { return reason_; }
    Kind kind() const { return kind_; }
    /// Which object was being read, counting from 1; 0 before the first.
    std::uint32_t objectNumber() const { return objectNumber_; }

private:
    std::uint64_t offset_ = 0;
    std::string reason_;
    Kind kind_ = Kind::Other;
    std::uint32_t objectNumber_ = 0;
};

/// The binary archive objects are stored in and loaded from: little-endian
/// numbers, counts, and run-time-typed objects with their class names and
/// schemas. A storing archive buffers what it is given and writes it to its
/// device in large chunks; a loading archive reads its device in large chunks.
/// Failures throw ArchiveError; whoever runs the archive catches it.
///
/// The object envelope: every class (the first time it is written) and every
/// object get an index from one counter starting at 1. Before each object
/// comes a 16-bit tag: 0 for null, 0xFFFF for a new class (schema, name
/// length, name), 0x8000 | i for an object of the known class i, 0x7FFF for a
/// 32-bit tag (top bit set: class i in the low 31 bits; clear: object i), any
/// other value for a reference back to object i.
class Archive {
public:
    enum class Mode { Store, Load };

    /// The device must be open for writing (Store) or reading (Load) and
    /// outlive the archive.
    Archive(Mode mode, QIODevice& device);
    /// Writes nothing: a storing archive's last bytes go out with Flush(),
    /// which can report a write error as a destructor could not.
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return mode_ == Mode::Store; }
    bool IsLoading() const { return mode_ == Mode::Load; }

    Archive& operator<<(float v) { return putScalar(v); }
    Archive& operator<<(double v) { return putScalar(v); }
    Archive& operator<<(std::int32_t v) { return putScalar(v); }
    Archive& operator<<(std::uint32_t v) { return putScalar(v); }
    Archive& operator<<(std::uint16_t v) { return putScalar(v); }
    Archive& operator>>(float& v) { return getScalar(v); }
    Archive& operator>>(double& v) { return getScalar(v); }
    Archive& operator>>(std::int32_t& v) { return getScalar(v); }
    Archive& operator>>(std::uint32_t& v) { return getScalar(v); }
    Archive& operator>>(std::uint16_t& v) { return getScalar(v); }

    /// Reads values in order, exactly as `>>` one after another does (the
    /// same bytes, the same error at the same offset), with one look at the
    /// buffer for all of them: for the fixed bodies of many small objects.
    template <class... T>
    void Read(T&... values) {
        constexpr std::size_t total = (sizeof(T) + ...);
        static_assert(total <= kSmallestBuffer, "more than the smallest buffer holds");
        if (static_cast<std::size_t>(end_ - cur_) < total) refill(total);
        const char* in = cur_;   // a local cursor: the values written cannot move it
        (decode(in, values), ...);
        cur_ += total;
    }

    /// A count: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    void WriteCount(std::uint32_t count);
    std::uint32_t ReadCount();

    /// Writes a non-null object as a new one: its class information (in full
    /// the first time its class is written), then its Serialize. Objects are
    /// stored as distinct, never as references back, because a loading
    /// archive refuses those: a storing archive writes nothing it cannot read.
    void WriteObject(Object& object);
    /// Reads one new object that must be exactly of class `expected`, made
    /// from the class registry and filled by its Serialize. The caller owns
    /// it. Anything else (null, a reference back, another or unknown class,
    /// another schema) throws.
    Object* ReadObject(const RuntimeClass* expected);

    /// Writes out everything a storing archive holds; throws on a write error.
    void Flush();
    /// The offset of the next byte to be read or written.
    std::uint64_t Position() const { return base_ + static_cast<std::uint64_t>(cur_ - buffer_.get()); }

    /// Bytes moved between the buffer and the device at once.
    static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
    /// The least buffer an archive has (a loading one of a small file).
    static constexpr std::size_t kSmallestBuffer = 64;

private:
    template <class T>
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;

    template <class T>
    Archive& putScalar(T v) {
        if (static_cast<std::size_t>(end_ - cur_) < sizeof(T)) flushBuffer();
        Bits<T> bits;
        std::memcpy(&bits, &v, sizeof bits);  // bit for bit: NaN payloads and -0.0 survive
        bits = qToLittleEndian(bits);
        std::memcpy(cur_, &bits, sizeof bits);
        cur_ += sizeof bits;
        return *this;
    }

    template <class T>
    Archive& getScalar(T& v) {
        if (static_cast<std::size_t>(end_ - cur_) < sizeof(T)) refill(sizeof(T));
        Bits<T> bits;
        std::memcpy(&bits, cur_, sizeof bits);
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, sizeof v);
        cur_ += sizeof bits;
        return *this;
    }
    // Decodes the value at `in` and steps past it.
    template <class T>
    static void decode(const char*& in, T& v) {
        Bits<T> bits;
        std::memcpy(&bits, in, sizeof bits);
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, sizeof v);
        in += sizeof bits;
    }

    void putBytes(const char* data, std::size_t size);
    void getBytes(char* data, std::size_t size);
    void flushBuffer();
    // Makes at least `needed` bytes available at cur_, or throws at the end.
    void refill(std::size_t needed);
    [[noreturn]] void fail(std::uint64_t offset, const std::string& reason,
                           ArchiveError::Kind kind = ArchiveError::Kind::Other) const;

    const RuntimeClass* readNewClass(std::uint64_t tagOffset);
    const RuntimeClass* knownClass(std::uint32_t index, std::uint64_t tagOffset);
    std::uint32_t takeIndex(std::uint64_t offset);
    // ReadObject for any tag.
    Object* readAnyObject(const RuntimeClass* expected);
    // Makes an object of the class and fills it from the archive.
    Object* makeAndRead(const RuntimeClass* cls, std::uint64_t tagOffset);

    Mode mode_;
    QIODevice& device_;
    std::size_t bufferSize_;
    std::unique_ptr<char[]> buffer_;   // not zero-filled: only bytes read or written are used
    char* cur_ = nullptr;     // next byte to read or write
    char* end_ = nullptr;     // end of the valid bytes (Load) or of the buffer (Store)
    std::uint64_t base_ = 0;  // stream offset of buffer_[0]

    std::uint32_t nextIndex_ = 1;  // shared by classes and objects; 0 is null
    std::uint32_t objectsBegun_ = 0;  // objects whose reading has begun, for the errors
    // The classes written or read so far, by their index. Objects are not
    // kept: references back to them are refused, so nothing needs to find them.
    std::unordered_map<const RuntimeClass*, std::uint32_t> storedClasses_;
    std::unordered_map<std::uint32_t, const RuntimeClass*> loadedClasses_;
    // The class met last and its index, so that a run of objects of one class
    // needs no table look-up.
    const RuntimeClass* lastClass_ = nullptr;
    std::uint32_t lastClassIndex_ = 0;
};

}  // namespace fw
