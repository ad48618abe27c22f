// Test base class.
