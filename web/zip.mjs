// Zip archives: one written with every file stored as it is (no compression, the same bytes for
// the same files: every time stamp 1980-01-01), and one read, its files stored or deflated.

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const dosDate = (1 << 5) | 1; // 1980-01-01; the time 00:00

// The archive of `files` ({name, bytes}; a name ending in / is a folder), names in UTF-8.
export function zipStored(files) {
  const encoder = new TextEncoder();
  const entries = files.map(({ name, bytes = new Uint8Array(0) }) => ({
    name: encoder.encode(name),
    bytes,
    crc: crc32(bytes),
    folder: name.endsWith('/'),
  }));
  const localSize = entries.reduce((sum, e) => sum + 30 + e.name.length + e.bytes.length, 0);
  const centralSize = entries.reduce((sum, e) => sum + 46 + e.name.length, 0);
  const out = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(out.buffer);
  let at = 0;
  const u16 = (value) => {
    view.setUint16(at, value, true);
    at += 2;
  };
  const u32 = (value) => {
    view.setUint32(at, value, true);
    at += 4;
  };
  const put = (bytes) => {
    out.set(bytes, at);
    at += bytes.length;
  };
  const offsets = [];
  for (const e of entries) {
    offsets.push(at);
    u32(0x04034b50);
    u16(20); // the version needed: 2.0
    u16(0x0800); // names in UTF-8
    u16(0); // stored
    u16(0);
    u16(dosDate);
    u32(e.crc);
    u32(e.bytes.length);
    u32(e.bytes.length);
    u16(e.name.length);
    u16(0);
    put(e.name);
    put(e.bytes);
  }
  const central = at;
  entries.forEach((e, k) => {
    u32(0x02014b50);
    u16((3 << 8) | 20); // made on Unix, version 2.0: the modes below are read
    u16(20);
    u16(0x0800);
    u16(0);
    u16(0);
    u16(dosDate);
    u32(e.crc);
    u32(e.bytes.length);
    u32(e.bytes.length);
    u16(e.name.length);
    u16(0);
    u16(0);
    u16(0);
    u16(0);
    // Unix modes: a folder 755, a file 644; and the DOS folder bit.
    u32(((e.folder ? 0o40755 : 0o100644) << 16) | (e.folder ? 0x10 : 0));
    u32(offsets[k]);
    put(e.name);
  });
  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(entries.length);
  u16(entries.length);
  u32(centralSize);
  u32(central);
  u16(0);
  return out;
}

async function inflated(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The files of the archive `bytes`: [{name, bytes}], folders left out. Throws on what is not a
// zip archive, or a file neither stored nor deflated.
export async function unzip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (end >= 0 && view.getUint32(end, true) !== 0x06054b50) --end;
  if (end < 0) throw new Error('it is not a zip archive');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const decoder = new TextDecoder();
  const files = [];
  for (let k = 0; k < count; ++k) {
    if (view.getUint32(at, true) !== 0x02014b50) throw new Error('its directory is damaged');
    const method = view.getUint16(at + 10, true);
    const size = view.getUint32(at + 20, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extraLength + commentLength;
    if (name.endsWith('/')) continue;
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const stored = bytes.subarray(start, start + size);
    if (method === 0) files.push({ name, bytes: stored.slice() });
    else if (method === 8) files.push({ name, bytes: await inflated(stored) });
    else throw new Error(`${name} is compressed in a way the page cannot read (method ${method})`);
  }
  return files;
}
