-- A small valid chunk, compiled with the layout of a 64-bit luac.
zin_chunk_probe = 1
