#include "core/model/remote_icon.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QString>& typeTable()
{
    static const QHash<QString, QString> table{
        {u"alias"_s, u"Alias.png"_s},
        {u"azureblob"_s, u"AzureBlob.png"_s},
        {u"azurefiles"_s, u"AzureFile.png"_s},
        {u"b2"_s, u"B2.png"_s},
        {u"box"_s, u"Box.png"_s},
        {u"cache"_s, u"Cache.png"_s},
        {u"chunker"_s, u"Chunker.png"_s},
        {u"combine"_s, u"Combine.png"_s},
        {u"compress"_s, u"Compress.png"_s},
        {u"crypt"_s, u"Crypt.png"_s},
        {u"drive"_s, u"GoogleDrive.png"_s},
        {u"dropbox"_s, u"Dropbox.png"_s},
        {u"filefabric"_s, u"FileFabric.png"_s},
        {u"fichier"_s, u"1Fichier.png"_s},
        {u"filescom"_s, u"FilesCom.png"_s},
        {u"ftp"_s, u"FTP.png"_s},
        {u"gofile"_s, u"Gofile.png"_s},
        {u"google cloud storage"_s, u"GoogleStorage.png"_s},
        {u"google photos"_s, u"GooglePhotos.png"_s},
        {u"hasher"_s, u"Hasher.png"_s},
        {u"hdfs"_s, u"HDFS.png"_s},
        {u"hidrive"_s, u"HiDrive.png"_s},
        {u"http"_s, u"HTTP.png"_s},
        {u"imagekit"_s, u"ImageKit.png"_s},
        {u"internetarchive"_s, u"InternetArchive.png"_s},
        {u"jottacloud"_s, u"Jottacloud.png"_s},
        {u"koofr"_s, u"Koofr.png"_s},
        {u"linkbox"_s, u"Linkbox.png"_s},
        {u"local"_s, u"local.png"_s},
        {u"mailru"_s, u"Mailru.png"_s},
        {u"mega"_s, u"Mega.png"_s},
        {u"memory"_s, u"Memory.png"_s},
        {u"netstorage"_s, u"NetStorage.png"_s},
        {u"onedrive"_s, u"OneDrive.png"_s},
        {u"opendrive"_s, u"OpenDrive.png"_s},
        {u"oracleobjectstorage"_s, u"OracleObjectStorage.png"_s},
        {u"pcloud"_s, u"pCloud.png"_s},
        {u"pikpak"_s, u"PikPak.png"_s},
        {u"pixeldrain"_s, u"Pixeldrain.png"_s},
        {u"premiumizeme"_s, u"premiumize.png"_s},
        {u"protondrive"_s, u"ProtonDrive.png"_s},
        {u"putio"_s, u"Putio.png"_s},
        {u"qingstor"_s, u"QingStor.png"_s},
        {u"quatrix"_s, u"Quatrix.png"_s},
        {u"s3"_s, u"S3.png"_s},
        {u"seafile"_s, u"Seafile.png"_s},
        {u"sftp"_s, u"SFTP.png"_s},
        {u"sharefile"_s, u"Citrix.png"_s},
        {u"sia"_s, u"Sia.png"_s},
        {u"smb"_s, u"SMB.png"_s},
        {u"storj"_s, u"Storj.png"_s},
        {u"sugarsync"_s, u"sugar.png"_s},
        {u"swift"_s, u"Swift.png"_s},
        {u"tardigrade"_s, u"S3.png"_s},
        {u"ulozto"_s, u"Ulozto.png"_s},
        {u"union"_s, u"Union.png"_s},
        {u"uptobox"_s, u"Uptobox.png"_s},
        {u"webdav"_s, u"WebDAV.png"_s},
        {u"yandex"_s, u"Yandex_Disk.png"_s},
        {u"zoho"_s, u"Zoho.png"_s},
    };
    return table;
}

const QHash<QString, QString>& providerTable()
{
    static const QHash<QString, QString> table{
        {u"AWS"_s, u"AWS.png"_s},
        {u"Alibaba"_s, u"Alibaba.png"_s},
        {u"ArvanCloud"_s, u"arvancloud.png"_s},
        {u"Ceph"_s, u"Ceph.png"_s},
        {u"ChinaMobile"_s, u"ChinaMobile.png"_s},
        {u"Cloudflare"_s, u"cloudflare.png"_s},
        {u"DigitalOcean"_s, u"DigitalOcean.png"_s},
        {u"Digistorage"_s, u"Koofr.png"_s},
        {u"Dreamhost"_s, u"Dreamhost.png"_s},
        {u"GCS"_s, u"googleStorage.png"_s},
        {u"HuaweiOBS"_s, u"Huawei.png"_s},
        {u"IBMCOS"_s, u"ibmcos.png"_s},
        {u"IDrive"_s, u"idrive.png"_s},
        {u"IONOS"_s, u"IONOS.png"_s},
        {u"KOFR"_s, u"Koofr.png"_s},
        {u"Leviia"_s, u"Leviia.png"_s},
        {u"Liara"_s, u"Liara.png"_s},
        {u"Linode"_s, u"Linode.png"_s},
        {u"LyveCloud"_s, u"Seagate.png"_s},
        {u"Magalu"_s, u"Magalu.png"_s},
        {u"Minio"_s, u"MINIO.png"_s},
        {u"Netease"_s, u"Netease.png"_s},
        {u"Petabox"_s, u"Petabox.png"_s},
        {u"Qiniu"_s, u"Kodo.png"_s},
        {u"RackCorp"_s, u"RackCorp.png"_s},
        {u"Rclone"_s, u"Rclone.png"_s},
        {u"Scaleway"_s, u"Scaleway.png"_s},
        {u"SeaweedFS"_s, u"SeaweedFS.png"_s},
        {u"StackPath"_s, u"StackPath.png"_s},
        {u"Storj"_s, u"Storj.png"_s},
        {u"Synology"_s, u"Synology.png"_s},
        {u"TencentCOS"_s, u"Tencent.png"_s},
        {u"Wasabi"_s, u"Wasabi.png"_s},
    };
    return table;
}

} // namespace

std::optional<QString> RemoteIcon::fileName(const QString& remoteName, const QString& type, bool isLocal,
                                            const std::optional<QString>& provider)
{
    if (remoteName.isEmpty() || remoteName == u"/"_s || isLocal)
        return typeTable().value(u"local"_s);
    const QString key = type.toLower();
    const auto found = typeTable().constFind(key);
    if (found == typeTable().cend())
        return std::nullopt;
    if ((key == u"s3"_s || key == u"koofr"_s) && provider) {
        if (const auto byProvider = providerTable().constFind(*provider); byProvider != providerTable().cend())
            return *byProvider;
    }
    return *found;
}
