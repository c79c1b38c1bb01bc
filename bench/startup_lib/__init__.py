"""The start-up and memory benchmark of the shell against the bare engine (bench/startup)."""
