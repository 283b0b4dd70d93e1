#pragma once

// Password scrambling. This is obfuscation, not protection: the scrambled
// text hides a password from a glance, nothing more; anyone with this code
// and the seed (the computer's name) recovers it. The program stores no
// secret with it: it runs only in the start-up self-check.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

#include "foundation/assertion.h"

namespace tessel {

inline constexpr int MinPasswordLength = 20;

// The process-wide pseudo-random generator the scrambler borrows: a 32-bit
// linear congruential generator whose state callers can save and replace.
uint32_t RandomState();
void SetRandomState(uint32_t state);
// 0 .. n - 1.
uint32_t Random(uint32_t n);

uint16_t PasswordCheck(const QString& text);
bool IsEncodedPassword(const QString& text);
QString EncodePassword(const QString& text, uint32_t seed);
// Plain texts come back unchanged; a text that does not decode gives "".
QString DecodePassword(const QString& text, uint32_t seed);

// Reflected CRC-32 (polynomial 0xEDB88320, register starting at 0xFFFFFFFF)
// without the final complement.
uint32_t Crc32Register(const QByteArray& bytes, uint32_t crc = 0xFFFFFFFFu);

// The CRC register over the computer's network name in UTF-8, or over the
// bytes of a regular file of that name in the current folder.
uint32_t MachineSeed();

// Start-up check that scrambling round-trips on this machine; throws
// EAssertionFailed when it does not.
void PasswordSelfCheck();

}  // namespace tessel
