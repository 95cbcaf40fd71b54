#pragma once
// The string cipher for short secrets (passwords, remembered accounts, the start-up parameter):
// the UTF-8 bytes of the text XOR the key's bytes (the key repeating), written as upper-case
// hexadecimal pairs. The launcher carries the same pair, so either deliverable reads what the other
// wrote.
//
// Texts pass through code page 936 on the way in and out, as the stored values and the launcher
// expect: a character outside the code page comes back as "?".
#include <QString>

// Cipher text of text under key; an empty key means the default key of the key file. Empty when
// there is no key at all (the key file was not loaded).
QString EncryptStr(const QString& text, const QString& key = QString());

// Plain text of a cipher text. Hex digits in either case; a last odd character is ignored. At a
// pair that is not two hex digits, decoding stops and the bytes decoded so far are returned as
// code-page text, without the UTF-8 step.
QString DecryptStr(const QString& cipher, const QString& key = QString());
