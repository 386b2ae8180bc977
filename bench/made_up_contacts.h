#pragma once
// Made-up contacts for the contacts benchmarks: names in no order, a mobile number and an e-mail
// address each, a company and an office number for every third, a company alone for every tenth,
// a 96 x 96 JPEG photo for every fourth.
// Writes count made-up contacts into the contacts database of the current device, which must
// have none yet: the first through the contacts application (which makes the database), the
// others straight into its tables in one transaction. False when it cannot be written.
bool fill_made_up_contacts(int count);
