// The wire layer: request ADUs, awaited byte counts, every check of a response with its result.
#include "fake_transport.h"
#include "modbus_frame.h"

#include <gtest/gtest.h>

using namespace zrv;
using zrv::test::asciiFrame;
using zrv::test::hex;
using zrv::test::mbap;
using zrv::test::rtu;

namespace {

// The data of a read-holding-registers request: start address 0x0000 and count 0x0002, big-endian
// as in Modbus.
const QByteArray kRead2 = hex("00 00 00 02"); // first register 0, count 2

TEST(ModbusFrame, RequestAduOfEveryMedium)
{
    // RTU: address 1, function 3, the data and the CRC C4 0B. With the invert option the two CRC
    // bytes swap, and over vmmTcpIp the same RTU bytes are sent and transaction 7 is ignored.
    EXPECT_EQ(buildRequestAdu(vmmModbusRtu, false, 0, 1, 3, kRead2).adu, hex("01 03 00 00 00 02 C4 0B"));
    EXPECT_EQ(buildRequestAdu(vmmModbusRtu, true, 0, 1, 3, kRead2).adu, hex("01 03 00 00 00 02 0B C4"));
    EXPECT_EQ(buildRequestAdu(vmmTcpIp, false, 7, 1, 3, kRead2).adu, hex("01 03 00 00 00 02 C4 0B"));
    // ASCII LRC: 01+03+00+00+00+02 = 6 and 0x100−6 = 0xFA, framed by ':' and CR LF.
    EXPECT_EQ(buildRequestAdu(vmmModbusAscii, false, 0, 1, 3, kRead2).adu, QByteArray(":010300000002FA\r\n"));
    // MBAP header: transaction 0x1234, protocol 0, length 6 (unit, function and four data bytes),
    // unit F7. Radio yields no frame and no error.
    EXPECT_EQ(buildRequestAdu(vmmModbusTcp, false, 0x1234, 0xF7, 3, kRead2).adu,
              hex("12 34 00 00 00 06 F7 03 00 00 00 02"));
    const auto radio = buildRequestAdu(vmmRadio, false, 0, 1, 3, kRead2);
    EXPECT_TRUE(radio.adu.isEmpty());
    EXPECT_EQ(radio.error, vmeNone);
}

TEST(ModbusFrame, AsciiRequestTooLongForAFrameCannotBeEncoded)
{
    // 260 data bytes are more than an ASCII frame can encode, so the result is the fatal encode
    // error with an empty frame.
    const auto r = buildRequestAdu(vmmModbusAscii, false, 0, 1, 16, QByteArray(260, '\x01'));
    EXPECT_EQ(r.error, vmeEncodeAsciiAdu_Fatal);
    EXPECT_TRUE(r.adu.isEmpty());
}

TEST(ModbusFrame, AwaitedBytes)
{
    // For a data length of 5, RTU and RTU-over-TCP expect 1+1+5+2 = 9 bytes and Modbus TCP 7+1+5 =
    // 13. ASCII expects 1 + 2·(1+1+5+1) + 2 = 19 characters, and radio 6.
    EXPECT_EQ(awaitedResponseBytes(vmmModbusAscii, 5), 19);
    EXPECT_EQ(awaitedResponseBytes(vmmModbusRtu, 5), 9);
    EXPECT_EQ(awaitedResponseBytes(vmmTcpIp, 5), 9);
    EXPECT_EQ(awaitedResponseBytes(vmmModbusTcp, 5), 13);
    EXPECT_EQ(awaitedResponseBytes(vmmRadio, 5), 6);
}

TEST(ModbusFrame, ResultTextsAndKinds)
{
    const char* texts[] = {"",
                           "Invalid checksum in response.",
                           "Not enough data in response.",
                           "Improperly formatted response.",
                           "Unable to format request.",
                           "Unknown error in response.",
                           "Incorrect function code in response.",
                           "Illegal data address.",
                           "Illegal data value.",
                           "Illegal function.",
                           "Invalid medium selected.",
                           "Invalid checksum in response.",
                           "Incorrect device address in response.",
                           "Unable to send request.",
                           "Device failure.",
                           "Incorrect length in response.",
                           "Incorrect protocol identifier in response.",
                           "Incorrect unit identifier in response.",
                           "Gateway path unavailable.",
                           "Gateway target device failed to respond.",
                           "Memory parity error.",
                           "Negative acknowledge.",
                           "No response received.",
                           "Device busy.",
                           "Incorrect transaction identifier in response."};
    // Index 0 means no error, 1 to 17 are fatal and 18 onward are transient, so each value is
    // exactly one of fatal or transient.
    for (int i = 0; i < kCheckResponseErrorCount; ++i) {
        const auto e = static_cast<TVexModbus_CheckResponseError>(i);
        EXPECT_EQ(checkResponseErrorText(e), QString::fromLatin1(texts[i])) << i;
        EXPECT_EQ(isFatal(e), i >= 1 && i <= 17) << i;
        EXPECT_EQ(isTransient(e), i >= 18) << i;
    }
    EXPECT_STREQ(checkResponseErrorName(vmeRtu_Crc_Fatal), "vmeRtu_Crc_Fatal");
}

struct CheckCase {
    const char* name;
    TVexModbus_Medium medium;
    bool invert;
    QByteArray response;
    TVexModbus_CheckResponseError expected;
};

// Read of 2 registers from node 1 (data length 5); TCP with transaction 0x0102.
std::vector<CheckCase> checkCases()
{
    // ok is address 1, function 3, byte count 4 and registers 0x000A and 0x000B. okTcp drops the
    // address because Modbus TCP carries the unit in the MBAP header.
    const QByteArray ok = hex("01 03 04 00 0A 00 0B");
    const QByteArray okTcp = hex("03 04 00 0A 00 0B");
    // An exception answer repeats function 3 with its high bit set (0x83), followed by the
    // exception code.
    auto ex = [](int code) { return rtu(QByteArray("\x01\x83", 2) + QByteArray(1, static_cast<char>(code))); };
    // The cases fix the order of the checks: for RTU the CRC comes first, so only a CRC that holds
    // reaches the address, function and data checks. An acknowledge (code 5) followed by data
    // counts as success, while code 5 alone is short of data. For TCP the transaction is checked
    // first, so even an empty answer is transient.
    return {
        {"rtu ok", vmmModbusRtu, false, rtu(ok), vmeNone},
        {"rtu ok inverted", vmmModbusRtu, true, rtu(ok, true), vmeNone},
        {"rtu over tcp ok", vmmTcpIp, false, rtu(ok), vmeNone},
        {"rtu extra bytes after crc", vmmModbusRtu, false, rtu(ok) + hex("55"), vmeRtu_Crc_Fatal},
        {"inverted crc without the option", vmmModbusRtu, false, rtu(ok, true), vmeRtu_Crc_Fatal},
        {"standard crc with the option", vmmModbusRtu, true, rtu(ok), vmeRtu_Crc_Fatal},
        {"rtu one byte", vmmModbusRtu, false, hex("01"), vmeRtu_Crc_Fatal},
        {"rtu empty", vmmModbusRtu, false, QByteArray(), vmeRtu_Crc_Fatal},
        {"rtu wrong address", vmmModbusRtu, false, rtu(hex("02 03 04 00 0A 00 0B")), vmeRtu_SlaveAddress_Fatal},
        {"rtu only crc", vmmModbusRtu, false, rtu(QByteArray()), vmeRtu_SlaveAddress_Fatal},
        {"rtu wrong function", vmmModbusRtu, false, rtu(hex("01 04 04 00 0A 00 0B")), vmeFunctionCode_Fatal},
        {"rtu missing function", vmmModbusRtu, false, rtu(hex("01")), vmeFunctionCode_Fatal},
        {"rtu short data", vmmModbusRtu, false, rtu(hex("01 03 04 00 0A 00")), vmeData_Fatal},
        {"exception 1", vmmModbusRtu, false, ex(1), vmeIllegalFunction_Fatal},
        {"exception 2", vmmModbusRtu, false, ex(2), vmeIllegalDataAddress_Fatal},
        {"exception 3", vmmModbusRtu, false, ex(3), vmeIllegalDataValue_Fatal},
        {"exception 4", vmmModbusRtu, false, ex(4), vmeSlaveDeviceFailure_Fatal},
        {"exception 6", vmmModbusRtu, false, ex(6), vmeSlaveDeviceBusy_Transient},
        {"exception 7", vmmModbusRtu, false, ex(7), vmeNegativeAcknowledge_Transient},
        {"exception 8", vmmModbusRtu, false, ex(8), vmeMemoryParityError_Transient},
        {"exception 9", vmmModbusRtu, false, ex(9), vmeExceptionCode_Fatal},
        {"exception 10", vmmModbusRtu, false, ex(10), vmeGatewayPathUnavailable_Transient},
        {"exception 11", vmmModbusRtu, false, ex(11), vmeGatewayTargetDeviceFailedToRespond_Transient},
        {"exception code missing", vmmModbusRtu, false, rtu(hex("01 83")), vmeExceptionCode_Fatal},
        {"acknowledge then data", vmmModbusRtu, false, rtu(hex("01 83 05 04 00 0A 00 0B")), vmeNone},
        {"acknowledge without data", vmmModbusRtu, false, ex(5), vmeData_Fatal},
        {"ascii ok", vmmModbusAscii, false, asciiFrame(ok), vmeNone},
        {"ascii lower case", vmmModbusAscii, false, asciiFrame(ok).toLower(), vmeNone},
        {"ascii bad lrc", vmmModbusAscii, false, QByteArray(":010304000A000B00\r\n"), vmeAscii_Lrc_Fatal},
        {"ascii odd characters", vmmModbusAscii, false, QByteArray(":01030\r\n"), vmeDecodeAsciiAdu_Fatal},
        {"ascii no colon", vmmModbusAscii, false, asciiFrame(ok).mid(1), vmeDecodeAsciiAdu_Fatal},
        {"ascii no cr lf", vmmModbusAscii, false, asciiFrame(ok).chopped(2), vmeDecodeAsciiAdu_Fatal},
        {"ascii empty frame", vmmModbusAscii, false, QByteArray(":\r\n"), vmeAscii_Lrc_Fatal},
        {"ascii not hex", vmmModbusAscii, false, QByteArray(":010G\r\n"), vmeAscii_Lrc_Fatal},
        {"ascii wrong address", vmmModbusAscii, false, asciiFrame(hex("02 03 04 00 0A 00 0B")), vmeRtu_SlaveAddress_Fatal},
        {"tcp ok", vmmModbusTcp, false, mbap(0x0102, 1, okTcp), vmeNone},
        {"tcp empty", vmmModbusTcp, false, QByteArray(), vmeTcp_TransactionIdentifier_Transient},
        {"tcp wrong transaction", vmmModbusTcp, false, mbap(0x0103, 1, okTcp), vmeTcp_TransactionIdentifier_Transient},
        {"tcp wrong protocol", vmmModbusTcp, false, hex("01 02 00 01 00 07 01") + okTcp, vmeTcp_ProtocolIdentifier_Fatal},
        {"tcp short before protocol", vmmModbusTcp, false, hex("01 02 00"), vmeTcp_ProtocolIdentifier_Fatal},
        {"tcp wrong length", vmmModbusTcp, false, mbap(0x0102, 1, okTcp, 8), vmeTcp_Length_Fatal},
        {"tcp exception length", vmmModbusTcp, false, mbap(0x0102, 1, hex("83 02")), vmeIllegalDataAddress_Fatal},
        {"tcp length 3 with data", vmmModbusTcp, false, mbap(0x0102, 1, okTcp, 3), vmeNone},
        {"tcp wrong unit", vmmModbusTcp, false, mbap(0x0102, 2, okTcp), vmeTcp_UnitIdentifier_Fatal},
        {"tcp unit missing", vmmModbusTcp, false, hex("01 02 00 00 00 07"), vmeTcp_UnitIdentifier_Fatal},
        {"tcp short data", vmmModbusTcp, false, mbap(0x0102, 1, okTcp.chopped(1), 7), vmeData_Fatal},
        {"radio", vmmRadio, false, hex("03 04 00 0A 00 0B"), vmeMedium_Fatal},
    };
}

TEST(ModbusFrame, CheckResponseGivesEachResult)
{
    for (const CheckCase& c : checkCases()) {
        const QByteArray request =
            buildRequestAdu(c.medium, c.invert, 0x0102, 1, mfcReadHoldingRegisters, kRead2).adu;
        // The buffer starts out non-empty to prove it is cleared on every error. On success it
        // holds the data from the byte count on.
        QByteArray data("junk");
        const auto r = checkResponse(c.medium, c.invert, request, c.response, 5, &data);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << checkResponseErrorName(r);
        if (r == vmeNone)
            EXPECT_EQ(data, hex("04 00 0A 00 0B")) << c.name;
        else
            EXPECT_TRUE(data.isEmpty()) << c.name;
    }
}

TEST(ModbusFrame, CheckWordIsNeverTakenAsData)
{
    // A frame whose check word is right but which stops where the data should be: the check word
    // must not stand in for the missing data.
    const QByteArray request = buildRequestAdu(vmmModbusRtu, false, 0, 1, 3, hex("00 00 00 01")).adu;
    // The CRC over "01 03 02" is valid, but 3 data bytes are awaited; counting the two CRC bytes
    // as data would wrongly fill most of them.
    EXPECT_EQ(checkResponse(vmmModbusRtu, false, request, rtu(hex("01 03 02")), 3, nullptr), vmeData_Fatal);
}

TEST(ModbusFrame, CompleteLengthFollowsTheHeader)
{
    // RTU: an exception frame is complete after 5 bytes; an acknowledge carries the data too.
    EXPECT_EQ(completeResponseLength(vmmModbusRtu, 3, hex("01"), 9), 9);
    EXPECT_EQ(completeResponseLength(vmmModbusRtu, 3, hex("01 83"), 9), 5);
    EXPECT_EQ(completeResponseLength(vmmModbusRtu, 3, hex("01 83 02"), 9), 5);
    EXPECT_EQ(completeResponseLength(vmmModbusRtu, 3, hex("01 83 05"), 9), 10);
    EXPECT_EQ(completeResponseLength(vmmModbusRtu, 3, hex("01 03 04"), 9), 9);
    // TCP: the MBAP length, when plausible; a corrupt one neither stalls nor extends the wait.
    EXPECT_EQ(completeResponseLength(vmmModbusTcp, 3, hex("00 01 00 00 00 03 01 83"), 13), 9);
    EXPECT_EQ(completeResponseLength(vmmModbusTcp, 3, hex("00 01 00 00 FF FF 01"), 13), 13);
    EXPECT_EQ(completeResponseLength(vmmModbusTcp, 3, hex("00 01 00 00 00 00 01"), 13), 13);
    EXPECT_EQ(completeResponseLength(vmmModbusTcp, 3, hex("00 01 00 00"), 13), 13);
    // ASCII: the frame ends with CR LF.
    EXPECT_EQ(completeResponseLength(vmmModbusAscii, 3, QByteArray(":0183027A\r\n"), 19), 11);
    EXPECT_EQ(completeResponseLength(vmmModbusAscii, 3, QByteArray(":0183"), 19), 19);
}

TEST(ModbusFrame, AnswerFramesAreToldApartByNodeFunctionAndLength)
{
    // Node 1 reading 2 registers, node 5 reading 1, node 1's echo request with its token.
    const std::vector<ExpectedAnswer> expected{{1, 3, 5, {}}, {5, 3, 3, {}}, {1, 8, 4, hex("00 00 00 07")}};
    const QByteArray node1 = rtu(hex("01 03 04 00 01 00 02"));
    const struct {
        TVexModbus_Medium medium;
        QByteArray bytes;
        FrameMatch match;
        int candidate;
        int length;
    } cases[] = {
        {vmmModbusRtu, node1 + hex("05"), FrameMatch::Matched, 0, 9},
        {vmmModbusRtu, node1.left(6), FrameMatch::Incomplete, -1, 0},
        {vmmTcpIp, rtu(hex("05 03 02 00 09")), FrameMatch::Matched, 1, 7},
        {vmmModbusRtu, rtu(hex("05 83 02")), FrameMatch::Matched, 1, 5},          // an exception answers too
        {vmmModbusRtu, rtu(hex("01 08 00 00 00 07")), FrameMatch::Matched, 2, 8},
        {vmmModbusRtu, rtu(hex("01 08 00 00 00 06")), FrameMatch::NoMatch, -1, 0}, // another token
        {vmmModbusRtu, rtu(hex("01 03 06 00 01 00 02 00 03")), FrameMatch::NoMatch, -1, 0}, // another length
        {vmmModbusRtu, rtu(hex("01 03 02 00 01")), FrameMatch::Incomplete, -1, 0}, // shorter: could still grow
        {vmmModbusRtu, rtu(hex("07 03 04 00 01 00 02")), FrameMatch::NoMatch, -1, 0},
        {vmmModbusRtu, hex("01 03 04 00 01 00 02 00 00"), FrameMatch::NoMatch, -1, 0}, // check word wrong
        {vmmModbusAscii, asciiFrame(hex("05 03 02 00 09")) + "junk", FrameMatch::Matched, 1, 15},
        {vmmModbusAscii, QByteArray(":0503020009"), FrameMatch::Incomplete, -1, 0},
    };
    for (const auto& c : cases) {
        // A match gives the index of the expected answer and the frame's length; bytes after it,
        // such as the trailing 05 or "junk", lie outside that length.
        const FrameMatchResult r = matchAnswerFrame(c.medium, false, c.bytes, expected);
        EXPECT_EQ(r.match, c.match) << c.bytes.toHex(' ').toStdString();
        if (c.match == FrameMatch::Matched) {
            EXPECT_EQ(r.candidate, c.candidate) << c.bytes.toHex(' ').toStdString();
            EXPECT_EQ(r.length, c.length) << c.bytes.toHex(' ').toStdString();
        }
    }
}

TEST(ModbusFrame, RequestDataAndLimits)
{
    // The register count must be 1 to 125. For 125 the awaited data is one byte count plus 250
    // bytes, which is 251.
    EXPECT_FALSE(readHoldingRegistersPdu(1000, 0));
    EXPECT_FALSE(readHoldingRegistersPdu(1000, 126));
    const auto read = readHoldingRegistersPdu(1000, 125);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->request, hex("03 E8 00 7D"));
    EXPECT_EQ(read->dataLength, 251);

    EXPECT_FALSE(writeMultipleRegistersPdu(1000, {}));
    // Writing takes 1 to 123 values. The request is address, count, byte count and values, and the
    // reply is accepted only when it echoes the same address and count.
    EXPECT_FALSE(writeMultipleRegistersPdu(1000, std::vector<std::uint16_t>(124, 0)));
    const auto write = writeMultipleRegistersPdu(1000, {0x1234, 0x0001});
    ASSERT_TRUE(write);
    EXPECT_EQ(write->functionCode, 16);
    EXPECT_EQ(write->request, hex("03 E8 00 02 04 12 34 00 01"));
    EXPECT_EQ(write->dataLength, 4);
    EXPECT_TRUE(writeMultipleRegistersAccepted(*write, hex("03 E8 00 02")));
    EXPECT_FALSE(writeMultipleRegistersAccepted(*write, hex("03 E8 00 01")));
    EXPECT_FALSE(writeMultipleRegistersAccepted(*write, hex("03 E9 00 02")));

    std::vector<std::uint16_t> values{7, 7};
    // A byte count of 3 against 2 registers is refused, and the output vector is left untouched.
    EXPECT_FALSE(takeHoldingRegisters(hex("03 00 01 00 02"), 2, values)); // byte count 3, not 4
    EXPECT_EQ(values, (std::vector<std::uint16_t>{7, 7}));
    EXPECT_TRUE(takeHoldingRegisters(hex("04 00 01 FF FE"), 2, values));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{1, 0xFFFE}));

    EXPECT_EQ(writeSingleRegisterPdu(0x10, 0xABCD).request, hex("00 10 AB CD"));
    EXPECT_EQ(writeSingleCoilPdu(3, true).request, hex("00 03 FF 00"));
    EXPECT_EQ(writeSingleCoilPdu(3, false).request, hex("00 03 00 00"));
    EXPECT_EQ(maskWriteRegisterPdu(4, 0xF2F2, 0x2525).request, hex("00 04 F2 F2 25 25"));
    // A mask write expects its 6 data bytes echoed back: address, AND mask and OR mask.
    EXPECT_EQ(maskWriteRegisterPdu(4, 0, 0).dataLength, 6);
    EXPECT_EQ(diagnosticsReturnQueryDataPdu(0xA537).request, hex("00 00 A5 37"));
    EXPECT_TRUE(modbusFunctionInfo(mfcDiagnostics)->serialOnly);
}

TEST(ModbusFrame, StarterCommandsAreLittleEndianAndRefuseReservedNumbers)
{
    // Starter commands use function 5 with the command number and arguments little-endian: 0x1234
    // is sent as 34 12 after the command 01 00.
    const auto access = starterCommandPdu(kStarterCommandAccess, {0x1234});
    ASSERT_TRUE(access);
    EXPECT_EQ(access->functionCode, 5);
    EXPECT_EQ(access->request, hex("01 00 34 12"));
    EXPECT_EQ(access->dataLength, 4);
    const auto save = starterCommandPdu(kStarterCommandSave, kStarterSaveArguments);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->request, hex("04 00 19 00 00 00"));
    // These reserved command numbers are refused, as are empty argument lists and more than 123
    // arguments.
    for (std::uint16_t refused : {0xFFFE, 0xFFFB, 0xFFF2})
        EXPECT_FALSE(starterCommandPdu(refused, {1})) << refused;
    EXPECT_FALSE(starterCommandPdu(1, {}));
    EXPECT_FALSE(starterCommandPdu(1, std::vector<std::uint16_t>(124, 0)));
    EXPECT_TRUE(starterCommandPdu(1, std::vector<std::uint16_t>(123, 0)));

    // Byte commands use function 9: the command byte, then 1 to 123 data bytes. Command 0xCF is
    // refused.
    const auto reset = starterByteCommandPdu(kByteCommandResetLastTrip, kResetLastTripData);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->functionCode, 9);
    EXPECT_EQ(reset->request, hex("30 03"));
    EXPECT_EQ(reset->dataLength, 2);
    EXPECT_FALSE(starterByteCommandPdu(0xCF, hex("01")));
    EXPECT_FALSE(starterByteCommandPdu(0x30, QByteArray()));
    EXPECT_FALSE(starterByteCommandPdu(0x30, QByteArray(124, '\0')));
}

} // namespace
