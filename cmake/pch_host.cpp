// The precompiled headers' host target needs one source of its own.
