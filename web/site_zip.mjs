// SPDX-License-Identifier: MIT
// node site_zip.mjs OUTPUT.zip FOLDER DIR FILE...: writes the site's release
// artefact, FILE... of DIR under FOLDER/ in a zip, the same bytes on every
// build: the names in the order given, every entry stamped 1980-01-01 00:00
// (the zip format's first day) and mode 0644, no owner, no extra fields,
// deflated at level 9.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const DOS_TIME = 0;               // 00:00:00
const DOS_DATE = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
const UNIX_MODE = 0o100644;       // a regular file, rw-r--r--
const MADE_BY_UNIX = (3 << 8) | 20;

const [output, folder, dir, ...files] = process.argv.slice(2);
if (!output || !folder || !dir || files.length === 0) throw new Error('usage: site_zip.mjs OUTPUT FOLDER DIR FILE...');

const locals = [];
const centrals = [];
let offset = 0;
for (const file of files) {
  const name = Buffer.from(`${folder}/${file}`, 'utf8');
  const data = fs.readFileSync(path.join(dir, file));
  const packed = zlib.deflateRawSync(data, {level: 9});
  const crc = crc32(data);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);          // version needed
  local.writeUInt16LE(1 << 11, 6);     // names in UTF-8
  local.writeUInt16LE(8, 8);           // deflate
  local.writeUInt16LE(DOS_TIME, 10);
  local.writeUInt16LE(DOS_DATE, 12);
  local.writeUInt32LE(crc, 14);
  local.writeUInt32LE(packed.length, 18);
  local.writeUInt32LE(data.length, 22);
  local.writeUInt16LE(name.length, 26);
  local.writeUInt16LE(0, 28);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(MADE_BY_UNIX, 4);
  local.copy(central, 6, 4, 30);       // the same fields, from version needed on
  central.writeUInt16LE(0, 32);        // no comment
  central.writeUInt16LE(0, 34);        // disk 0
  central.writeUInt16LE(0, 36);        // no internal attributes
  central.writeUInt32LE((UNIX_MODE << 16) >>> 0, 38);
  central.writeUInt32LE(offset, 42);
  locals.push(local, name, packed);
  centrals.push(central, name);
  offset += local.length + name.length + packed.length;
}
const directory = Buffer.concat(centrals);
const end = Buffer.alloc(22);
end.writeUInt32LE(0x06054b50, 0);
end.writeUInt16LE(files.length, 8);
end.writeUInt16LE(files.length, 10);
end.writeUInt32LE(directory.length, 12);
end.writeUInt32LE(offset, 16);
fs.writeFileSync(output, Buffer.concat([...locals, directory, end]));
