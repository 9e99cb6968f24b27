// The target of the precompiled Qt headers needs one source of its own.
