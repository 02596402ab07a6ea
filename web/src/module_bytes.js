// Bytes handed to the WebAssembly module's functions: copied into its
// memory for the call, and freed after it, whatever the call does.
export function moduleBytes(Module) {
  // Copies bytes into the module's memory; the caller frees the pointer.
  function place(bytes) {
    const pointer = Module._malloc(bytes.length || 1);
    Module.HEAPU8.set(bytes, pointer);
    return pointer;
  }

  // Calls fn with each of the byte arrays placed in memory, as pointer and
  // length pairs.
  function withBytes(arrays, fn) {
    const pointers = arrays.map(place);
    try {
      return fn(...arrays.flatMap((bytes, i) => [pointers[i], bytes.length]));
    } finally {
      pointers.forEach((pointer) => Module._free(pointer));
    }
  }

  return { place, withBytes };
}
