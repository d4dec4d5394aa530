"""What differs between the CMP clients of the suite. A message's pvno names its dialect."""

import hashlib
import hmac


class ManagerDialect:
    """The certificate manager: RFC 4210, with every reply protected as its request was."""

    answers_confirmation_over_tcp = False
    blank_vid_on_renewal = False

    def mac(self, code, parameters, data):
        key = code.encode() + parameters["salt"].native
        for _ in range(parameters["iterations"].native):
            key = hashlib.new(parameters["owf"]["algorithm"].native, key).digest()
        return hmac.digest(key, data, "sha1")

    def signs(self, step, request_was_signed):
        """Whether the reply to that step is signed, not protected by a MAC."""
        return request_was_signed

    def exchange_key(self, header):
        """What joins the messages of one exchange."""
        return header["transaction_id"].native

    def continues(self, exchange, header):
        return header["recipient_nonce"].native == exchange.nonce


class ToolkitDialect:
    """The toolkit's client: pvno 1, a MAC keyed by 8 octets, and one nonce for the whole flow.

    It confirms with pkiconf and awaits an answer; its ip, kup and rp must be signed."""

    answers_confirmation_over_tcp = True
    blank_vid_on_renewal = True
    KEY_SIZE = 8

    def mac(self, code, parameters, data):
        key = parameters["salt"].native + code.replace(" ", "").replace("-", "").encode()
        for _ in range(parameters["iterations"].native):
            key = hashlib.new(parameters["owf"]["algorithm"].native, key).digest()
        return hmac.digest(key[:self.KEY_SIZE], data, "sha1")

    def signs(self, step, request_was_signed):
        return request_was_signed or step in ("ir", "kur", "rr")

    def exchange_key(self, header):
        return header["sender_nonce"].native

    def continues(self, exchange, header):
        """The client sends its own nonce back as the recipient's."""
        return header["recipient_nonce"].native == header["sender_nonce"].native


DIALECTS = {1: ToolkitDialect(), 2: ManagerDialect()}
