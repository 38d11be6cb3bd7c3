-- Sets the device identifier and nothing else, and only while none is
-- stored: a second maker finds the first one's and a save of the other
-- settings made meanwhile is kept.
UPDATE app_settings SET device_identifier=?1 WHERE id=1 AND device_identifier IS NULL
