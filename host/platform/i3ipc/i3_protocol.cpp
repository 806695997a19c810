// See i3_protocol.h. The integers are copied byte for byte: the protocol
// uses the byte order of the machine both ends run on.
#include "i3_protocol.h"

#include <cstring>

namespace qm::i3ipc {

std::string encode_message(MessageType type, std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto number = static_cast<std::uint32_t>(type);
    std::string message(magic);
    message.resize(header_size);
    std::memcpy(message.data() + magic.size(), &length, sizeof length);
    std::memcpy(message.data() + magic.size() + sizeof length, &number, sizeof number);
    message.append(payload);
    return message;
}

std::optional<Header> decode_header(std::string_view bytes) {
    if (bytes.size() < header_size || !bytes.starts_with(magic)) return std::nullopt;
    Header header;
    std::memcpy(&header.length, bytes.data() + magic.size(), sizeof header.length);
    std::memcpy(&header.type, bytes.data() + magic.size() + sizeof header.length,
                sizeof header.type);
    return header;
}

}  // namespace qm::i3ipc
