// What a packed executable carries, where it lies, and whether it is complete.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "block/included_names.h"
#include "image/pe_image.h"
#include "signature/signature.h"
#include "plmpack/examine.h"

namespace plmpack {

namespace {

// WIN_CERTIFICATE: length, revision, type, then the certificate.
constexpr uint32_t certificateHeaderSize = 8;
// Both revisions are accepted for an entry; any other value counts as damage.
constexpr uint16_t certificateRevision1 = 0x0100;
constexpr uint16_t certificateRevision2 = 0x0200;
constexpr uint16_t certificateTypePkcs7 = 0x0002;

// Bytes of the DER element at `p` (tag, length and value), or 0 when it
// does not fit in `size`.
uint64_t derLength(const uint8_t* p, uint64_t size) {
    // In the short form the second byte is the length itself. In the long form its low seven bits
    // count the length bytes that follow: 30 82 01 0A has two of them, 0x010A = 266, so the
    // element takes 4 + 266 = 270 bytes.
    if (size < 2) return 0;
    uint64_t length = p[1], header = 2;
    if (length & 0x80) {
        const unsigned digits = length & 0x7F;
        // No digits would be the indefinite form, which DER forbids; more than four would exceed
        // any 32-bit table. The size test keeps the loop inside the buffer.
        if (digits == 0 || digits > 4 || size < 2 + digits) return 0;
        length = 0;
        for (unsigned i = 0; i < digits; ++i) length = length << 8 | p[2 + i];
        header += digits;
    }
    // Compared by subtraction, which cannot wrap because size has been shown to cover the header.
    return length <= size - header ? header + length : 0;
}

// Tests the half-open range from begin to end; an empty one counts as zero. The caller must keep
// end within the file, as the index is not checked.
bool allZero(const std::vector<uint8_t>& file, uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i)
        if (file[static_cast<size_t>(i)] != 0) return false;
    return true;
}

struct TypeName {
    uint32_t type;
    const char* name;
};
// Types not listed, such as 13, are printed as numbers by idText.
const TypeName typeNames[] = {
    {1, "RT_CURSOR"},        {2, "RT_BITMAP"},      {3, "RT_ICON"},        {4, "RT_MENU"},
    {5, "RT_DIALOG"},        {6, "RT_STRING"},      {7, "RT_FONTDIR"},     {8, "RT_FONT"},
    {9, "RT_ACCELERATOR"},   {10, "RT_RCDATA"},     {11, "RT_MESSAGETABLE"}, {12, "RT_GROUP_CURSOR"},
    {14, "RT_GROUP_ICON"},   {16, "RT_VERSION"},    {17, "RT_DLGINCLUDE"}, {19, "RT_PLUGPLAY"},
    {20, "RT_VXD"},          {21, "RT_ANICURSOR"},  {22, "RT_ANIICON"},    {23, "RT_HTML"},
    {24, "RT_MANIFEST"},
};

std::string idText(const ResourceId& id, bool isType) {
    // Names are quoted to tell them from numbers: a resource named "5" prints with quotes, number
    // 5 without. Type names are looked up only for types, so a resource with the name ID 3 is not
    // shown as RT_ICON.
    if (!id.name.empty()) {
        std::string utf8;
        utf16ToUtf8(id.name, utf8);
        return "\"" + utf8 + "\"";
    }
    if (isType)
        for (const auto& t : typeNames)
            if (t.type == id.number) return t.name;
    return std::to_string(id.number);
}

std::string versionText(uint64_t v) {
    // Four 16-bit parts, the highest first: 0x0001000200030004 gives 1.2.3.4.
    return std::to_string(v >> 48) + "." + std::to_string((v >> 32) & 0xFFFF) + "." +
           std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string(v & 0xFFFF);
}

// The value of `attribute="..."` after `element` in a manifest, or "".
std::string manifestValue(const std::string& text, const std::string& element, const std::string& attribute) {
    const size_t at = text.find("<" + element);
    if (at == std::string::npos) return "";
    // With no attribute the value is the element's own text, between its '>' and the next '<'. If
    // '>' is missing, open is npos and the second search finds nothing either.
    if (attribute.empty()) {
        const size_t open = text.find('>', at);
        const size_t close = text.find('<', open);
        return open == std::string::npos || close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
    }
    const size_t key = text.find(attribute + "=\"", at);
    if (key == std::string::npos) return "";
    // Skips the attribute's name and the two characters =", so that level="asInvoker" yields
    // asInvoker.
    const size_t start = key + attribute.size() + 2;
    const size_t end = text.find('"', start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
}

std::string imageKind(const std::vector<uint8_t>& d) {
    // Each size test stands before its comparison, so short or empty data falls through to
    // "unknown format" without a read past its end.
    if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1A\n", 8) == 0) return "PNG";
    if (d.size() >= 6 && (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0))
        return "GIF";
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return "JPEG";
    return "unknown format";
}

std::string resourceNote(const Resource& r) {
    // The numbers below are predefined types; a type with a name of its own gets no note.
    if (!r.type.name.empty()) return "";
    switch (r.type.number) {
        case ResourceType::groupIcon:
            // The image count is the third 16-bit field of the icon group header, at byte 4, so at
            // least 6 bytes are required.
            return r.data.size() >= 6 ? std::to_string(detail::get16(r.data.data() + 4)) + " images" : "";
        case ResourceType::version: {
            VersionBlock block;
            std::string error;
            // Damage is reported in the note instead of failing, so one bad version resource does
            // not spoil the whole listing.
            if (!decodeVersionInfo(r.data, block, error)) return "damaged: " + error;
            std::string note = "file " + versionText(block.fileVersion) + ", product " +
                               versionText(block.productVersion);
            for (const auto& [key, value] : block.strings) note += ", " + key + " \"" + value + "\"";
            return note;
        }
        case ResourceType::manifest: {
            const std::string text(r.data.begin(), r.data.end());
            std::string note = "execution level " + manifestValue(text, "requestedExecutionLevel", "level");
            // The blank after the name is part of the search: "<dpiAware" alone would also match
            // "<dpiAwareness". The blank is there when the element carries an attribute such as
            // xmlns.
            const std::string dpi = manifestValue(text, "dpiAware ", "");
            const std::string awareness = manifestValue(text, "dpiAwareness ", "");
            if (!dpi.empty()) note += ", dpiAware " + dpi;
            if (!awareness.empty()) note += ", dpiAwareness " + awareness;
            return note;
        }
        case ResourceType::rcdata:
            if (r.name.name.empty() && r.name.number == splashResourceId)
                return "splash image, " + imageKind(r.data);
            return "";
        default:
            return "";
    }
}

std::string pad(std::string s, size_t width) {
    // Pads but does not cut: a text wider than its column pushes the rest of the line to the
    // right.
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

}  // namespace

bool inspectExecutable(const std::vector<uint8_t>& exe, Inspection& out, std::string& error) {
    // Everything is gathered in a local result and moved to out at the end, so a failure leaves
    // the caller's object untouched.
    Inspection result;
    if (!decodeExecutable(exe, result.config, error)) return false;
    detail::PeImage pe;
    if (!detail::parsePe(exe, pe, error)) return false;
    if (!readResources(exe, result.resources, error)) {
        error = "resources: " + error;
        return false;
    }
    ExecutableLayout& layout = result.layout;
    layout.fileSize = exe.size();
    layout.blockOffset = pe.blockOffset();
    // Tested before the block is decoded, because the remaining size passed to decodeBlock is a
    // subtraction that must not wrap.
    if (layout.blockOffset >= exe.size()) {
        error = "no launcher data block: the file ends with its image";
        return false;
    }
    // Decoded again only to learn the size of the block; the configuration kept is the one from
    // decodeExecutable.
    LauncherConfig block;
    size_t blockSize = 0;
    if (!decodeBlock(exe.data() + layout.blockOffset, exe.size() - layout.blockOffset, block, blockSize, error))
        return false;
    layout.blockSize = blockSize;
    layout.includedFilesEnd = uint64_t(layout.blockOffset) + blockSize;
    // Each included file takes 8 bytes besides its content. A block at 1000 of 200 bytes, with
    // files of 50 and 30 bytes, ends at 1200 + 58 + 38 = 1296.
    for (const auto& f : result.config.includedFiles) layout.includedFilesEnd += 8 + f.content.size();
    uint32_t offset = 0, size = 0;
    // An entry with both fields zero means no signature. If just one is set it still counts as
    // one, so that verifyInspection can reject it. Unlike other directories, this one holds a file
    // offset, not a virtual address.
    if (pe.dataDirectory(exe, detail::securityDirectory, offset, size) && (offset || size)) {
        layout.signature = true;
        layout.certificateOffset = offset;
        layout.certificateSize = size;
    }
    out = std::move(result);
    return true;
}

bool verifyInspection(const std::vector<uint8_t>& exe, const Inspection& inspection, std::string& error,
                      SignatureCheck* signature) {
    for (const auto& f : inspection.config.includedFiles)
        if (!detail::checkIncludedName(f.name, error)) return false;
    const ExecutableLayout& l = inspection.layout;
    // Cleared first and filled only at the very end, so a caller never sees signers of a file that
    // failed. The pointer may be null.
    if (signature) *signature = SignatureCheck();
    if (!l.signature) return true;
    // Added in 64 bits: 0xFFFFFF00 + 0x200 is 0x100000100 here, while 32 bits would wrap to 0x100
    // and hide that the table runs past the file.
    const uint64_t end = uint64_t(l.certificateOffset) + l.certificateSize;
    // The table may start after the included files, with a gap between them; describeExecutable
    // reports such bytes. Starting before their end is an error.
    if (l.certificateOffset < l.includedFilesEnd) {
        error = "the signature (certificate table at " + std::to_string(l.certificateOffset) +
                ") lies inside the data block or the included files, which end at " +
                std::to_string(l.includedFilesEnd) + ": sign after packing";
        return false;
    }
    // Only an exact match passes. It also keeps the reads in the loop below inside the file.
    if (end != l.fileSize) {
        error = "the signature's certificate table ends at " + std::to_string(end) + " but the file has " +
                std::to_string(l.fileSize) + " bytes: " +
                (end > l.fileSize ? "the file is cut short" : "data was added after signing");
        return false;
    }
    if (l.certificateSize < certificateHeaderSize) {
        error = "the signature's certificate table is empty";
        return false;
    }
    detail::PeImage pe;
    if (!detail::parsePe(exe, pe, error)) return false;
    // 64-bit positions: a length near 4 GiB must not wrap the walk.
    uint64_t at = l.certificateOffset;
    std::string digestName;
    std::vector<SignatureCheck::Signer> signers;
    for (size_t index = 1; at < end; ++index) {
        const std::string which = "certificate " + std::to_string(index) + " of the signature";
        // With fewer than 8 bytes left all fields stay 0, and the length test below reports the
        // entry as damaged without reading past the end.
        const bool header = end - at >= certificateHeaderSize;
        const uint64_t length = header ? detail::get32(exe.data() + at) : 0;
        const uint16_t revision = header ? detail::get16(exe.data() + at + 4) : 0;
        const uint16_t type = header ? detail::get16(exe.data() + at + 6) : 0;
        // The minimum length also guarantees progress, since every accepted entry moves the
        // position on by at least 8 bytes.
        if (length < certificateHeaderSize || length > end - at ||
            (revision != certificateRevision1 && revision != certificateRevision2)) {
            error = which + " is damaged";
            return false;
        }
        if (type != certificateTypePkcs7) {
            error = which + " is of type " + std::to_string(type) + ", not an Authenticode (PKCS#7) signature";
            return false;
        }
        const uint8_t* der = exe.data() + at + certificateHeaderSize;
        const uint64_t available = length - certificateHeaderSize;
        const uint64_t derSize = derLength(der, available);
        // Entries start at multiples of 8 from the table's start: one of length 1501 puts the next
        // 1504 bytes on. The last entry may lack this padding, hence the limit to end.
        const uint64_t next = std::min<uint64_t>(at + detail::alignUp(length, 8), end);
        if (derSize == 0) {
            error = which + " is damaged: its signature runs past its entry";
            return false;
        }
        // Covers both the rest of the entry after the DER element and the alignment padding, so
        // that no data can lie unnoticed beside a valid signature.
        if (!allZero(exe, at + certificateHeaderSize + derSize, next)) {
            error = which + " is damaged: bytes follow its signature inside the certificate table";
            return false;
        }
        std::string name;
        detail::SignerText signer;
        if (!detail::checkImageSignature(exe, pe, l.certificateOffset, der, static_cast<size_t>(derSize), name,
                                         signer, error)) {
            error = which + ": " + error;
            return false;
        }
        // The name reported is that of the first signature; the signers are kept in table order.
        if (digestName.empty()) digestName = name;
        signers.push_back({signer.subject, signer.issuer, signer.sha256});
        at = next;
    }
    // Signing tools set the checksum, which is the one header field the digest leaves out.
    const uint32_t checksum = detail::get32(exe.data() + pe.checksumOffset);
    // Zero means that no checksum was set, which is allowed; any other value must match one
    // computed over the file.
    if (checksum != 0 && checksum != detail::peChecksum(exe, pe.checksumOffset)) {
        error = "the image checksum in the headers does not match the file: the file was changed after signing";
        return false;
    }
    if (signature) {
        signature->digestAlgorithm = digestName;
        signature->signers = std::move(signers);
    }
    return true;
}

std::string describeExecutable(const Inspection& inspection) {
    const ExecutableLayout& l = inspection.layout;
    std::string out = "\n# ---- what the executable carries (comments: not part of the configuration) ----\n";
    out += "# image: " + std::to_string(l.blockOffset) + " bytes\n";
    out += "# data block: " + std::to_string(l.blockSize) + " bytes at offset " + std::to_string(l.blockOffset) +
           ", " + std::to_string(inspection.config.entries.size()) + " keys, " +
           std::to_string(inspection.config.messages.size()) + " messages, " +
           std::to_string(inspection.config.languageSets.size()) + " language sets\n";
    for (const auto& set : inspection.config.languageSets)
        out += "#   language set \"" + set.code + "\": " + std::to_string(set.messages.size()) + " messages\n";
    uint64_t contentBytes = 0;
    for (const auto& f : inspection.config.includedFiles) contentBytes += f.content.size();
    out += "# included files: " + std::to_string(inspection.config.includedFiles.size()) + ", " +
           std::to_string(contentBytes) + " bytes, ending at offset " + std::to_string(l.includedFilesEnd) + "\n";
    for (const auto& f : inspection.config.includedFiles)
        out += "#   " + f.name + ": " + std::to_string(f.content.size()) + " bytes\n";
    // dump calls this for files that failed verification too, so the certificate offset may lie
    // beyond the file and is limited to its size.
    const uint64_t dataEnd = l.signature ? std::min<uint64_t>(l.certificateOffset, l.fileSize) : l.fileSize;
    // The comparison guards the unsigned subtraction: with a table inside the included files the
    // difference would wrap to a huge number.
    if (dataEnd > l.includedFilesEnd)
        out += "# after the included files: " + std::to_string(dataEnd - l.includedFilesEnd) +
               " more bytes before " + (l.signature ? "the signature" : "the end of the file") + "\n";
    if (l.signature)
        out += "# signature: certificate table of " + std::to_string(l.certificateSize) + " bytes at offset " +
               std::to_string(l.certificateOffset) + "\n";
    else
        out += "# signature: none\n";
    out += "# file: " + std::to_string(l.fileSize) + " bytes\n";
    out += "# resources: " + std::to_string(inspection.resources.size()) + "\n";
    if (!inspection.resources.empty())
        out += "#   " + pad("type", 16) + pad("name", 8) + pad("language", 10) + "bytes\n";
    for (const Resource& r : inspection.resources) {
        std::string line = "#   " + pad(idText(r.type, true), 16) + pad(idText(r.name, false), 8) +
                           pad(std::to_string(r.language), 10) + std::to_string(r.data.size());
        const std::string note = resourceNote(r);
        // The note starts after the "#   " prefix, the three padded columns and 9 places for the
        // byte count, at column 47. Lines without a note get no trailing blanks from this.
        if (!note.empty()) line = pad(line, 4 + 16 + 8 + 10 + 9) + note;
        out += line + "\n";
    }
    return out;
}

}  // namespace plmpack
