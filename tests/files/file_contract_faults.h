// The failures the contract test of the file layer (file_contract.cpp) makes the system give,
// injected at the layer's own calls into the system while they are armed: which are armed is kept
// in file_contract.cpp, and each system's source fails its calls with that system's errors.
#pragma once

enum Fault : unsigned {
    diskFull = 1,     // every write, and every reservation of room, finds the disk full
    flushFails = 2,   // putting a file's bytes on the disk fails
    notOwned = 4,     // the table is another user's, so a new file cannot carry its owner
    replaceFails = 8, // giving the new file the table's name fails
};

// Makes the system give the failures from now on (0: none).
void armFaults(unsigned faults);

// The failures the system was asked for and gave since they were armed.
unsigned faultsMet();

// Whether a call of the system is to fail with the fault; notes the fault as met when it is.
bool meetFault(Fault fault);
