#pragma once

// Follows the IO-board link's open/lost reports and says which of them the
// operator must hear about: the first opening is expected, a loss after the
// link worked and its return are not.
class IoLinkWatch
{
public:
    enum class Change {
        None,       // nothing the operator needs to know
        Connected,  // first opening
        Lost,       // was open, now lost
        Restored,   // open again after a loss
    };

    Change update(bool open);

    bool isOpen() const { return open; }
    bool everOpened() const { return opened; }

private:
    bool open = false;
    bool opened = false;
};
