-- Paired devices are stored under the SHA-256 hex digest of their token, so
-- that neither the database nor a backup of it holds a usable token. A text
-- of 64 lower-case hex characters is already a digest (a token is 32
-- characters), which makes this safe to run at every start. sha256_hex is
-- registered on the connection by the program.
UPDATE authorized_devices
    SET token = sha256_hex(token)
    WHERE NOT (length(token) = 64 AND token NOT GLOB '*[^0-9a-f]*');
