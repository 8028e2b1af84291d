#pragma once
// The page editor's single write on the program's link and parameter transfer.
#include "page_editor.h"
#include "transfer.h"

#include <functional>

namespace zrv {

class TransferSingleWriteLink : public SingleWriteLink {
public:
    explicit TransferSingleWriteLink(ParameterTransfer& transfer) : m_transfer(transfer) {}

    // The communication setup window, modal; and the network bar, shown for a multi-drop link.
    std::function<void()> showSetupWindow;
    std::function<void(bool visible)> showNetworkToolbar;

    void connectWithStoredSettings() override
    {
        TSerialSetup& link = m_transfer.link();
        link.Load_Baud();
        link.open_communications(false);
    }
    void showCommunicationSetup() override
    {
        if (showSetupWindow)
            showSetupWindow();
        if (showNetworkToolbar)
            showNetworkToolbar(m_transfer.link().project().state.NetworkLink);
    }
    bool CheckBeforeSingleWrite(bool checkControlMode) override
    {
        return m_transfer.CheckBeforeSingleWrite(checkControlMode);
    }
    bool WriteSingleParameter(int row, int column) override { return m_transfer.WriteSingleParameter(row, column); }
    bool WriteParameterList(const std::vector<int>& rows, int column) override
    {
        return m_transfer.WriteParameterList(rows, column);
    }

private:
    ParameterTransfer& m_transfer;
};

} // namespace zrv
