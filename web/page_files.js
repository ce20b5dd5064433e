// The program's files in the page: the knowledge base that the page puts
// in place and the log that the program appends to, kept in memory by name.
// Only what the program asks of its files is here: open, read, write, seek,
// stat and close of plain files in one folder, which the emscripten file
// system would bring along with much the page never uses.
mergeInto(LibraryManager.library, {
  // files: name -> {bytes, size}; open: descriptor -> {file, flags, position}.
  $pageFiles__postset: 'pageFiles.files = new Map(); pageFiles.open = new Map();',
  $pageFiles: {
    nextFd: 3,
    // The page's side: put, read back and remove a whole file.
    put: function(name, bytes) {
      pageFiles.files.set(name, { bytes: new Uint8Array(bytes), size: bytes.length });
    },
    get: function(name) {
      const file = pageFiles.files.get(name);
      return file ? file.bytes.slice(0, file.size) : null;
    },
    remove: function(name) {
      pageFiles.files.delete(name);
    },
    stream: function(fd) {
      return pageFiles.open.get(fd);
    },
  },

  __syscall_open__deps: ['$pageFiles'],
  __syscall_open: function(path, flags, varargs) {
    const name = UTF8ToString(path).replace(/^(\.\/)+/, '');
    let file = pageFiles.files.get(name);
    if (!file) {
      if (!(flags & {{{ cDefine('O_CREAT') }}})) return -{{{ cDefine('ENOENT') }}};
      file = { bytes: new Uint8Array(256), size: 0 };
      pageFiles.files.set(name, file);
    } else if ((flags & {{{ cDefine('O_CREAT') }}}) && (flags & {{{ cDefine('O_EXCL') }}})) {
      return -{{{ cDefine('EEXIST') }}};
    }
    if (flags & {{{ cDefine('O_TRUNC') }}}) file.size = 0;
    const fd = pageFiles.nextFd++;
    pageFiles.open.set(fd, { file, flags, position: 0 });
    return fd;
  },

  __syscall_fcntl64__deps: ['$pageFiles'],
  __syscall_fcntl64: function(fd, cmd, varargs) {
    const stream = pageFiles.stream(fd);
    if (!stream) return -{{{ cDefine('EBADF') }}};
    if (cmd === {{{ cDefine('F_GETFL') }}}) return stream.flags;
    if (cmd === {{{ cDefine('F_SETFL') }}}) {
      stream.flags = {{{ makeGetValue('varargs', '0', 'i32') }}};
      return 0;
    }
    return 0;
  },

  __syscall_fstat64__deps: ['$pageFiles'],
  __syscall_fstat64: function(fd, buf) {
    const stream = pageFiles.stream(fd);
    if (!stream) return -{{{ cDefine('EBADF') }}};
    for (let i = 0; i < {{{ C_STRUCTS.stat.__size__ }}}; ++i) HEAPU8[buf + i] = 0;
    {{{ makeSetValue('buf', C_STRUCTS.stat.st_mode, '0x8000 | 0o600', 'i32') }}};  // a regular file, private
    {{{ makeSetValue('buf', C_STRUCTS.stat.st_nlink, '1', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.stat.st_size, 'stream.file.size', 'i64') }}};
    {{{ makeSetValue('buf', C_STRUCTS.stat.st_blksize, '4096', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.stat.st_ino, 'fd', 'i64') }}};
    return 0;
  },

  // The page is no terminal.
  __syscall_ioctl: function(fd, op, varargs) {
    return -{{{ cDefine('ENOTTY') }}};
  },

  __syscall_geteuid32: function() {
    return 0;
  },

  fd_read__deps: ['$pageFiles'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    const stream = pageFiles.stream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    let total = 0;
    for (let i = 0; i < iovcnt; ++i) {
      const ptr = {{{ makeGetValue('iov', 'i * 8', 'i32') }}};
      const len = {{{ makeGetValue('iov', 'i * 8 + 4', 'i32') }}};
      const count = Math.max(0, Math.min(len, stream.file.size - stream.position));
      HEAPU8.set(stream.file.bytes.subarray(stream.position, stream.position + count), ptr);
      stream.position += count;
      total += count;
      if (count < len) break;
    }
    {{{ makeSetValue('pnum', '0', 'total', 'i32') }}};
    return 0;
  },

  // Appending grows the file's buffer by doubling. The standard streams
  // lead nowhere: the program shows everything through its console.
  fd_write__deps: ['$pageFiles'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    const stream = pageFiles.stream(fd);
    let total = 0;
    for (let i = 0; i < iovcnt; ++i) {
      const ptr = {{{ makeGetValue('iov', 'i * 8', 'i32') }}};
      const len = {{{ makeGetValue('iov', 'i * 8 + 4', 'i32') }}};
      if (stream) {
        const file = stream.file;
        if (stream.flags & {{{ cDefine('O_APPEND') }}}) stream.position = file.size;
        const end = stream.position + len;
        if (end > file.bytes.length) {
          const grown = new Uint8Array(Math.max(end, 2 * file.bytes.length));
          grown.set(file.bytes.subarray(0, file.size));
          file.bytes = grown;
        }
        file.bytes.set(HEAPU8.subarray(ptr, ptr + len), stream.position);
        stream.position = end;
        file.size = Math.max(file.size, end);
      } else if (fd > 2) {
        return {{{ cDefine('EBADF') }}};
      }
      total += len;
    }
    {{{ makeSetValue('pnum', '0', 'total', 'i32') }}};
    return 0;
  },

  fd_seek__deps: ['$pageFiles'],
  fd_seek: function(fd, {{{ defineI64Param('offset') }}}, whence, newOffset) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    const stream = pageFiles.stream(fd);
    if (!stream) return {{{ cDefine('ESPIPE') }}};
    const offset = offset_high * 0x100000000 + (offset_low >>> 0);
    const from = whence === {{{ cDefine('SEEK_CUR') }}} ? stream.position
               : whence === {{{ cDefine('SEEK_END') }}} ? stream.file.size : 0;
    if (from + offset < 0) return {{{ cDefine('EINVAL') }}};
    stream.position = from + offset;
    {{{ makeSetValue('newOffset', '0', 'stream.position', 'i64') }}};
    return 0;
  },

  fd_close__deps: ['$pageFiles'],
  fd_close: function(fd) {
    if (!pageFiles.open.delete(fd)) return fd > 2 ? {{{ cDefine('EBADF') }}} : 0;
    return 0;
  },
});
