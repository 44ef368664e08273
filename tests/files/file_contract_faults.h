// The failures the contract test of the file layer (file_contract.cpp) makes the system give,
// injected at the layer's own calls into the system while they are armed: which are armed is kept
// in file_contract.cpp, and each system's source fails its calls with that system's errors.
#pragma once

enum Fault : unsigned {
    diskFull = 1,     // every write, and every reservation of room, finds the disk full
    flushFails = 2,   // putting a file's bytes on the disk fails
    notOwned = 4,     // the table is another user's, so a new file cannot carry its owner
    replaceFails = 8, // giving the new file the table's name fails
    shortCalls = 16,  // every read and write moves fewer bytes than it was given
    // A call is interrupted before it moves a byte (POSIX: a signal, EINTR); where the system
    // has no such interruption, a read or write ends after one byte.
    interrupted = 32,
    folderFlushFails = 64, // the folder's new name cannot be put on the disk after a replace
};

// The failures this system's calls can give; a case that needs another is skipped.
extern const unsigned faultsGiven;

// Makes the system give the failures from now on (0: none).
void armFaults(unsigned faults);

// The failures the system was asked for and gave since they were armed.
unsigned faultsMet();

// Whether a call of the system is to fail with the fault; notes the fault as met when it is.
bool meetFault(Fault fault);
