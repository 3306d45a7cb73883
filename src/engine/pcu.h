// Compiled scripts (.pcu files): the Program in a portable binary form, and the
// checks that make loading one safe.
//
// Layout, little-endian:
//   magic      8 bytes  "TWPCU\r\n\x1a" (a text-mode copy or a foreign file fails here)
//   version    u16      kFormatVersion
//   opcodes    u16      the number of opcodes of the VM that wrote the file
//   opcodeSig  u32      a hash of the opcode names and operand kinds in order: a VM
//                       whose opcode list differs in any way reads the file as
//                       incompatible
//   length     u32      payload bytes
//   checksum   u64      64-bit FNV-1a of the payload
//   payload             units (names, then each unit's resource: a form's design),
//                       globals, native sites, functions (see pcu.cpp)
//
// The loader checks the header, the length and the checksum, decodes the payload
// with every count and index bounded by what is left to read, and then verifies the
// program as the VM will run it: every operand of every instruction against the
// operand kind the opcode list gives it (registers below the routine's register count, constants and
// globals in range and of the kind the instruction reads, jump targets inside the
// routine, routine and native-site indices valid), handler ranges, line tables, and
// that no routine can run off its end. Native sites are found again by owner and
// name in the loading engine's libraries. Only a program that passes everything is
// ever handed to the VM.
#pragma once

#include "bytecode.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tw::script {

class Engine;

namespace pcu {

// 5: the opcode signature covers operand kinds.
// 7: each unit carries its resource (a form's design); globals mark host objects.
constexpr uint16_t kFormatVersion = 7;

// Why a file was refused. The message starts with one of the three kinds a user
// sees: "not a compiled script", "made by an incompatible version", "damaged".
struct LoadError {
    QString message;
};

// How a native site is found again when a file is loaded.
enum class SiteLookup : uint8_t {
    Pascal,   // the global lookup of a Pascal unit (libraries, then Pascal routines)
    Basic,    // the global lookup of a Basic unit
    Class,    // a member of the class named by the site's owner (TStringList.Create)
};
// Says how [site] can be found again; nullopt when it cannot (the program then
// cannot be saved).
using SiteClassifier = std::function<std::optional<SiteLookup>(const NativeSite& site)>;
// Fills [site]'s method, property and object from its owner and name; false when
// the loading engine has no such member.
using SiteResolver = std::function<bool(NativeSite& site, SiteLookup lookup)>;

// The compiled [program] as file bytes. Throws LoadError when the program holds
// something a file cannot carry.
QByteArray encode(const Program& program, const SiteClassifier& classify);

// A program decoded from [data] and fully verified; native sites resolved through
// [resolve]. [unitsRead], when given, sees the program once its units' names and
// resources are read, before any site is resolved. Throws LoadError.
Program decode(const QByteArray& data, const SiteResolver& resolve,
               const std::function<void(const Program&)>& unitsRead = {});

} // namespace pcu
} // namespace tw::script
