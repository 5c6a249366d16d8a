// The address's fragment: the source in base64 or compressed, and its file name.
import { bytesToLatin1, latin1ToBytes } from './encodings.mjs';

export function base64urlEncode(bytes) {
  return btoa(bytesToLatin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of base64 in either alphabet, padded or not; or a reason why `text` is none.
function base64Decode(text) {
  const bare = text.replace(/=+$/, '');
  const wrong = /[^A-Za-z0-9+/_-]/.exec(bare);
  if (wrong) return { problem: `'${wrong[0]}' at character ${wrong.index + 1} is not base64` };
  if (bare.length % 4 === 1) return { problem: `${bare.length} characters cannot be base64` };
  if (/[+/]/.test(bare) && /[_-]/.test(bare)) return { problem: 'it mixes two base64 alphabets' };
  const standard = bare.replace(/-/g, '+').replace(/_/g, '/');
  return { bytes: latin1ToBytes(atob(standard + '='.repeat((4 - (standard.length % 4)) % 4))) };
}

// The bytes, or null for text that is not base64.
export function base64urlDecode(text) {
  return base64Decode(text).bytes || null;
}

// What an address's fragment holds: `src` (the source in base64 or base64url), `z` (the source
// compressed with deflate-raw, in base64url), `name` (the file name); and what is wrong with it,
// in words. Either source may be missing.
export function readFragment(hash) {
  const found = { src: null, z: null, name: null, problems: [] };
  const text = hash.replace(/^#/, '');
  if (text === '') return found;
  for (const part of text.split('&')) {
    const equals = part.indexOf('=');
    const key = equals < 0 ? part : part.slice(0, equals);
    const value = equals < 0 ? '' : part.slice(equals + 1);
    if (key === 'src' || key === 'z') {
      const decoded = base64Decode(value);
      if (decoded.bytes) found[key] = decoded.bytes;
      else found.problems.push(`its ${key}= is not a source: ${decoded.problem}`);
    } else if (key === 'name') {
      try {
        found.name = decodeURIComponent(value);
      } catch {
        found.problems.push('its name= is not a well-formed name');
      }
    } else {
      found.problems.push(`its "${key.slice(0, 20)}" means nothing here and is left alone`);
    }
  }
  return found;
}
