-- After a restore: the devices paired with this computer, and its identifier,
-- replace whatever the restored backup held. The database that was replaced
-- is attached as "old". Runs inside one transaction.
DELETE FROM main.authorized_devices;

INSERT INTO main.authorized_devices (id, device_name, token, revoked, created_at)
    SELECT id, device_name, token, revoked, created_at FROM old.authorized_devices;

UPDATE main.app_settings
    SET device_identifier = (SELECT device_identifier FROM old.app_settings WHERE id = 1)
    WHERE id = 1;
